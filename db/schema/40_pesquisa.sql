-- Changes of the product catalogue, for the terminals that keep the product descriptions in
-- memory for the "contains" and "ends with" searches. Each insert, delete, or update of a
-- column those searches read (code, description, active and the three kind flags) adds one
-- row with the number of the transaction that made it; rows are only added, never changed, so
-- that writers never wait on each other. A terminal compares the number of rows of
-- transactions that may not have been visible when it read the catalogue (the ones from the
-- oldest active transaction of that moment on) with the number it saw then: any difference
-- (a change committed since, its own change, its own change undone) makes it read again.

CREATE TABLE TBPRODMUDANCAS (
    TX BIGINT NOT NULL
);

CREATE INDEX IX_TBPRODMUDANCAS_TX ON TBPRODMUDANCAS (TX);

SET TERM ^ ;

CREATE OR ALTER TRIGGER TBPRODUTOS_MUDANCAS FOR TBPRODUTOS
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 20
AS
BEGIN
    IF (UPDATING) THEN
        IF (NEW.COD IS NOT DISTINCT FROM OLD.COD AND NEW.DESCRICAO IS NOT DISTINCT FROM OLD.DESCRICAO
            AND NEW.ATIVO IS NOT DISTINCT FROM OLD.ATIVO AND NEW.MATPRIMA IS NOT DISTINCT FROM OLD.MATPRIMA
            AND NEW.ITEMCONSUMO IS NOT DISTINCT FROM OLD.ITEMCONSUMO
            AND NEW.IMOBILIZADO IS NOT DISTINCT FROM OLD.IMOBILIZADO) THEN
            EXIT;
    INSERT INTO TBPRODMUDANCAS (TX) VALUES (CURRENT_TRANSACTION);
END^

SET TERM ; ^
