-- The cash movements of the sales: every payment row of a sale (TBVENDASPAG) stands
-- in the cash table (TBCAIXA) as a credit of the sale, under the cash code the
-- payment window drew for it (CODCAIXA), so that the day's cash of a terminal
-- reads one table. Card forms are the kind CARTAO; the other forms keep their
-- text (DINHEIRO, CHEQUE, CREDIARIO, TROCA). The amount is the one applied to
-- the sale, the change already taken out. A payment row deleted takes its cash
-- row with it (PC_EXCLUIR_DADOS_VENDA also deletes them by sale).

SET TERM ^ ;

CREATE OR ALTER TRIGGER TBVENDASPAG_CAIXA FOR TBVENDASPAG
ACTIVE AFTER INSERT POSITION 10
AS
DECLARE VARIABLE FORMA VARCHAR(15);
BEGIN
    IF (COALESCE(NEW.CANCELADA, 'N') = 'S') THEN EXIT;
    FORMA = UPPER(TRIM(COALESCE(NEW.FORMA, '')));
    IF (FORMA STARTING WITH 'CARTAO') THEN FORMA = 'CARTAO';
    INSERT INTO TBCAIXA (COD, CAIXA, DESCRICAO, DATA, HORA, TIPO, CONTA, CODVENDA, VALOR, VENDA)
    VALUES (NEW.CODCAIXA, NEW.CX,
            'VENDA ' || TRIM(COALESCE(NEW.VENDA, '')) || ' - ' || TRIM(COALESCE(NEW.FORMA, '')),
            NEW.DATA, NEW.HORA, :FORMA, 'CREDITO', NEW.VENDA, NEW.VALOR, 'S');
END^

CREATE OR ALTER TRIGGER TBVENDASPAG_CAIXA_AD FOR TBVENDASPAG
ACTIVE AFTER DELETE POSITION 10
AS
BEGIN
    IF (OLD.CODCAIXA IS NOT NULL) THEN
        DELETE FROM TBCAIXA WHERE COD = OLD.CODCAIXA AND CODVENDA = OLD.VENDA AND VENDA = 'S';
END^

SET TERM ; ^
