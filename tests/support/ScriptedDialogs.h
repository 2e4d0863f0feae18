#pragma once
// The operator dialogs answered from queues; everything shown is recorded. With
// an empty queue Mensagem answers as Enter would (1 for "!", the focused button
// for "?") and inputBox returns the initial text (Enter on the pre-filled box).
#include "common/Dialogs.h"

#include <QStringList>
#include <deque>
#include <initializer_list>
#include <vector>

namespace ventara {

class ScriptedDialogs : public Dialogs {
 public:
  struct Message {
    QString linha1, linha2, linha3, padrao, tipo;
    QString text() const { return linha1 + u'|' + linha2 + u'|' + linha3; }
  };
  struct Input {
    QString heading, prompt, initial, title;
    int maxLength = 0;
  };

  // Queue answers. A null QString in answerInputs means "cancel".
  void answerMessages(std::initializer_list<int> results) { msgAnswers_.insert(msgAnswers_.end(), results); }
  void answerMessage(int result) { msgAnswers_.push_back(result); }
  void answerInput(const QString& typed) { inputAnswers_.push_back(typed); }
  void cancelInput() { inputAnswers_.push_back(QString()); }

  const std::vector<Message>& messages() const { return messages_; }
  const std::vector<Input>& inputs() const { return inputs_; }
  // Every waitShow text and "<close>" for each waitClose, in order.
  const QStringList& waitEvents() const { return waitEvents_; }
  bool waitOpen() const { return waitOpen_; }
  // Line 1 of every message, in order (handy for EXPECT_THAT).
  QStringList firstLines() const {
    QStringList out;
    for (const auto& m : messages_) out << m.linha1;
    return out;
  }
  const Message* last() const { return messages_.empty() ? nullptr : &messages_.back(); }
  size_t pendingAnswers() const { return msgAnswers_.size() + inputAnswers_.size(); }
  void clear() {
    msgAnswers_.clear();
    inputAnswers_.clear();
    messages_.clear();
    inputs_.clear();
    waitEvents_.clear();
    waitOpen_ = false;
  }

  void waitShow(const QString& text) override {
    waitEvents_ << text;
    waitOpen_ = true;
  }
  void waitClose() override {
    waitEvents_ << QStringLiteral("<close>");
    waitOpen_ = false;
  }

 protected:
  int showMessage(const QString& l1, const QString& l2, const QString& l3, const QString& padrao,
                  QChar kind) override {
    messages_.push_back({l1, l2, l3, padrao, QString(kind)});
    if (!msgAnswers_.empty()) {
      const int r = msgAnswers_.front();
      msgAnswers_.pop_front();
      return r;
    }
    if (kind == u'?') return mensagemFocusYes(padrao) ? kMrYes : kMrNo;
    return kMrOk;
  }
  QString showInputBox(const QString& heading, const QString& prompt, const QString& initial,
                       const QString& title, int maxLength) override {
    inputs_.push_back({heading, prompt, initial, title, maxLength});
    if (!inputAnswers_.empty()) {
      QString r = inputAnswers_.front();
      inputAnswers_.pop_front();
      return r;
    }
    return initial.isNull() ? QStringLiteral("") : initial;
  }

 private:
  std::deque<int> msgAnswers_;
  std::deque<QString> inputAnswers_;
  std::vector<Message> messages_;
  std::vector<Input> inputs_;
  QStringList waitEvents_;
  bool waitOpen_ = false;
};

}  // namespace ventara
