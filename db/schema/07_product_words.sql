-- Word index of the product descriptions, for the "contains" and "ends with" searches.
-- A word is a run of characters without a space. TBPALAVRAS holds every word of 3 or more
-- characters that a description has had (a word may appear more than once; words are never
-- removed, so that two terminals registering products at once never wait on each other);
-- TBPRODPALAVRAS links each product to the words of its description, with a copy of the
-- description (so that a search sorts and filters the links without reading the products). A
-- piece of text without spaces that occurs in a description lies inside one of its words: the
-- words that contain the piece give every product that may contain it, and the description's
-- own LIKE decides.
-- Pieces of 1 or 2 characters are not served by the index.
-- Kept by the trigger TBPRODUTOS_PALAVRAS; filled once for the products already there.

CREATE TABLE TBPALAVRAS (
    PALAVRA VARCHAR(200) NOT NULL
);

CREATE TABLE TBPRODPALAVRAS (
    PRODUTO CHAR(8) NOT NULL,
    PALAVRA VARCHAR(200) NOT NULL,
    DESCRICAO VARCHAR(200)
);

CREATE INDEX IX_TBPALAVRAS_PALAVRA ON TBPALAVRAS (PALAVRA);
-- The products of a word in description order (then code), and the links of a product.
CREATE INDEX IX_TBPRODPALAVRAS_PALAVRA ON TBPRODPALAVRAS (PALAVRA, DESCRICAO, PRODUTO);
CREATE INDEX IX_TBPRODPALAVRAS_PRODUTO ON TBPRODPALAVRAS (PRODUTO);

-- Description search in description order with a stable order for equal descriptions.
CREATE INDEX IX_TBPRODUTOS_DESCRICAO_COD ON TBPRODUTOS (DESCRICAO, COD);

SET TERM ^ ;

/* PC_PALAVRAS_PRODUTO: links a product to the words of 3 or more characters of its description
   (each word once), adding to TBPALAVRAS the words it does not have yet. TBPALAVRAS has no unique
   key on purpose: two transactions that add the same new word each store it, and neither waits. */
CREATE OR ALTER PROCEDURE PC_PALAVRAS_PRODUTO (
    COD CHAR(8),
    DESCRICAO VARCHAR(200))
AS
DECLARE VARIABLE N INTEGER;
DECLARE VARIABLE INICIO INTEGER;
DECLARE VARIABLE FIM INTEGER;
DECLARE VARIABLE W VARCHAR(200);
BEGIN
    IF (COD IS NULL OR DESCRICAO IS NULL) THEN EXIT;
    N = CHAR_LENGTH(DESCRICAO);
    INICIO = 1;
    WHILE (INICIO <= N) DO
    BEGIN
        FIM = POSITION(' ', DESCRICAO, INICIO);
        IF (FIM = 0) THEN FIM = N + 1;
        /* the word runs from INICIO to FIM - 1; a word already seen earlier is skipped */
        IF (FIM - INICIO >= 3) THEN
        BEGIN
            W = SUBSTRING(DESCRICAO FROM INICIO FOR FIM - INICIO);
            IF (POSITION(' ' || W || ' ', ' ' || SUBSTRING(DESCRICAO FROM 1 FOR INICIO - 1)) = 0) THEN
            BEGIN
                INSERT INTO TBPRODPALAVRAS (PRODUTO, PALAVRA, DESCRICAO) VALUES (:COD, :W, :DESCRICAO);
                IF (NOT EXISTS(SELECT 1 FROM TBPALAVRAS D WHERE D.PALAVRA = :W)) THEN
                    INSERT INTO TBPALAVRAS (PALAVRA) VALUES (:W);
            END
        END
        INICIO = FIM + 1;
    END
END^

CREATE OR ALTER TRIGGER TBPRODUTOS_PALAVRAS FOR TBPRODUTOS
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10
AS
BEGIN
    IF (UPDATING) THEN
        IF (NEW.COD IS NOT DISTINCT FROM OLD.COD AND NEW.DESCRICAO IS NOT DISTINCT FROM OLD.DESCRICAO) THEN
            EXIT;
    IF (NOT INSERTING) THEN
        DELETE FROM TBPRODPALAVRAS WHERE PRODUTO = OLD.COD;
    IF (NOT DELETING) THEN
        EXECUTE PROCEDURE PC_PALAVRAS_PRODUTO(NEW.COD, NEW.DESCRICAO);
END^

/* Upgrade of a database made before the word index: its products get their words once. Applying
   the schema again finds the table filled and does nothing. */
EXECUTE BLOCK
AS
DECLARE VARIABLE COD CHAR(8);
DECLARE VARIABLE DESCRICAO VARCHAR(200);
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM TBPRODPALAVRAS)) THEN
        FOR SELECT P.COD, P.DESCRICAO FROM TBPRODUTOS P
             WHERE P.DESCRICAO IS NOT NULL
              INTO :COD, :DESCRICAO
        DO
            EXECUTE PROCEDURE PC_PALAVRAS_PRODUTO(:COD, :DESCRICAO);
END^

SET TERM ; ^
