-- Changes of the product catalogue, for the terminals that keep the product descriptions in
-- memory for the "contains" and "ends with" searches. Each insert, delete, or update of a
-- column those searches read (code, description, active and the three kind flags) is counted
-- in the one row of the transaction that made it (TX its number, N its changes; a load of many
-- products is one row). A transaction only writes its own row, so writers never wait on each
-- other (a single counter row updated by every writer would make two no-wait writers collide).
-- A terminal deletes the rows older than its oldest active transaction when they pile up; the
-- terminals that still counted them read their catalogue again, nothing more. A terminal
-- compares the number of changes (the sum of N) in the rows of
-- transactions that may not have been visible when it read the catalogue (the ones from the
-- oldest active transaction of that moment on) with the number it saw then: any difference
-- (a change committed since, its own change, its own change undone) makes it read again.

CREATE TABLE TBPRODMUDANCAS (
    TX BIGINT NOT NULL,
    N INTEGER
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
    -- Its own row is visible to the transaction (and undone with a statement undone).
    IF (EXISTS (SELECT 1 FROM TBPRODMUDANCAS WHERE TX = CURRENT_TRANSACTION)) THEN
        UPDATE TBPRODMUDANCAS SET N = COALESCE(N, 1) + 1 WHERE TX = CURRENT_TRANSACTION;
    ELSE
        INSERT INTO TBPRODMUDANCAS (TX, N) VALUES (CURRENT_TRANSACTION, 1);
END^

SET TERM ; ^
