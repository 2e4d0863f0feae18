#pragma once
// What a person (or a test, or a script) types to sell in the demo shop
// loaded by `ventara-db demo`. db/demo/README.md lists the same values.
namespace ventara::demo {

// Terminals: "01" (letter A) and "02" (letter B).
inline constexpr const char* kTerminal = "01";
inline constexpr const char* kTerminalLetter = "A";
inline constexpr const char* kTerminal2 = "02";
inline constexpr const char* kTerminal2Letter = "B";

// Operator without the cancel permission (ECF "N", LIMITE "N", level 3).
inline constexpr const char* kOperatorLogin = "CAIXA";
inline constexpr const char* kOperatorPassword = "1234";
// Level-1 supervisor: may authorise (LIMITE "S") and cancel (ECF "S").
inline constexpr const char* kSupervisorLogin = "GERENTE";
inline constexpr const char* kSupervisorPassword = "9999";

// Products.
inline constexpr const char* kProductNormal = "00000001";  // ARROZ BRANCO TIPO 1 BOM GRAO 1KG
inline constexpr const char* kBarcodeNormal = "7891234000019";
inline constexpr const char* kProductSubstitution = "00000002";  // REFRIGERANTE (CSOSN 0500, "FF")
inline constexpr const char* kBarcodeSubstitution = "7891234000026";
inline constexpr const char* kProductWeighable = "00000003";  // BANANA PRATA KG, scale code 0001
inline constexpr const char* kScaleCodeWeighable = "0001";
// Scale label (TIPOETIQUETA 1: "2", scale code, price in cents, check digit): R$ 8,97 of bananas.
inline constexpr const char* kScaleLabel = "2000100008973";
inline constexpr const char* kProductGrade = "00000004";  // CAMISETA BASICA: grade items 00000001..00000008
inline constexpr const char* kGradeItemWithStock = "00000001";
inline constexpr const char* kGradeItemWithoutStock = "00000008";
inline constexpr const char* kProductWithoutStock = "00000005";
inline constexpr const char* kBarcodeWithoutStock = "7891234000057";
inline constexpr const char* kProductPromotion = "00000006";  // LEITE UHT: 5,49 -> 4,79 for 30 days
inline constexpr const char* kBarcodePromotion = "7891234000064";
inline constexpr const char* kProductService = "00000007";  // ISSQN 5 %
inline constexpr const char* kProductBread = "00000008";  // PAO FRANCES KG, scale code 0002

// Customers.
inline constexpr const char* kCustomerWalkIn = "00000001";
inline constexpr const char* kCustomerCredit = "00000002";      // CREDIARIO, limit 1.500,00, open installments
inline constexpr const char* kCustomerDefaulting = "00000003";  // SITUACAO INADIMPLENTE
inline constexpr const char* kCustomerSpc = "00000004";         // SITUACAO SPC
inline constexpr const char* kCustomerNegativado = "00000005";  // SITUACAO NEGATIVADO
inline constexpr const char* kCustomerDeceased = "00000006";    // SITUACAO FALECIDO
inline constexpr const char* kCustomerVip = "00000007";         // VIP, INADIMPLENTE (accepted: VIP)
inline constexpr const char* kCustomerCurrentAccount = "00000008";  // CONTA CORRENTE with balance
inline constexpr const char* kCustomerCompany = "00000009";     // CNPJ
inline constexpr const char* kCustomerInvalidCpf = "00000010";  // CPF with a wrong check digit
inline constexpr const char* kCustomerNoCpf = "00000011";       // CPF 00000000000
inline constexpr const char* kCustomerOverLimit = "00000012";   // debt above the limit
inline constexpr const char* kCustomerWholesale = "00000013";   // ATACADO S

}  // namespace ventara::demo
