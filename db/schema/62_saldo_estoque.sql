-- Running stock balance of every stock line, kept by triggers, and the whole-catalogue stock
-- procedures that read it (fiscal menu product table and stock at a date, SPED inventory).
--
-- TBESTSALDO holds, per stock line (PRODUTO, G = grade item code, '' for the product's own line),
-- DESDE, the moment of the line's latest movement (highest TBESTOQUESDET.ID; 1900-01-01 when the
-- line has none), and SALDO, that movement's ESTOQUE minus the valid items sold from DESDE on
-- (the same count as PC_EST_LINHA, without the kits). The stock of a line before a moment ATE
-- later than DESDE is therefore SALDO plus the valid items sold from ATE on: few, when ATE is
-- recent.
--
-- A sale is never held back by the balance: the triggers update the line's row and, when another
-- transaction holds it (or anything else fails), leave the quantity in TBESTSALDO_PEND instead
-- (QUANDO = the item's moment, Q = the quantity sold; the readers add it). A movement written,
-- changed or deleted marks its line there (QUANDO and Q null): the readers count a marked line
-- by the rule itself (PC_EST_LINHA) until PC_ESTSALDO_LINHA rebuilds it. The movement trigger
-- rebuilds the line at once in a snapshot transaction (which sees the items and the pending
-- quantities of one same moment); a read-committed one only marks it. Applying the schema
-- rebuilds every marked line and fills the balance of a database made before it.

CREATE TABLE TBESTSALDO (
    PRODUTO VARCHAR(14) NOT NULL,
    G VARCHAR(8) NOT NULL,
    DESDE TIMESTAMP NOT NULL,
    SALDO NUMERIC(18,3) NOT NULL,
    CONSTRAINT PK_TBESTSALDO PRIMARY KEY (PRODUTO, G)
);

CREATE TABLE TBESTSALDO_PEND (
    ID BIGINT NOT NULL,
    PRODUTO VARCHAR(14) NOT NULL,
    G VARCHAR(8) NOT NULL,
    QUANDO TIMESTAMP,
    Q NUMERIC(18,3),
    CONSTRAINT PK_TBESTSALDO_PEND PRIMARY KEY (ID)
);

CREATE SEQUENCE GEN_TBESTSALDO_PEND_ID;

CREATE INDEX IX_TBESTSALDO_DESDE ON TBESTSALDO (DESDE);
CREATE INDEX IX_TBESTSALDO_PEND_LINHA ON TBESTSALDO_PEND (PRODUTO, G);

SET TERM ^ ;

/* PC_ESTSALDO_ITEM: Q more sold (negative: less) of line (PROD, G) at moment QUANDO. Counts in the
   balance when QUANDO is not before the line's latest movement; left pending when the row is busy. */
CREATE OR ALTER PROCEDURE PC_ESTSALDO_ITEM (
    PROD VARCHAR(14),
    G VARCHAR(8),
    QUANDO TIMESTAMP,
    Q NUMERIC(18,3))
AS
BEGIN
    IF (PROD IS NULL OR QUANDO IS NULL OR Q IS NULL OR Q = 0) THEN EXIT;
    G = COALESCE(G, '');
    BEGIN
        UPDATE TBESTSALDO S SET S.SALDO = S.SALDO - :Q
         WHERE S.PRODUTO = :PROD AND S.G = :G AND S.DESDE <= :QUANDO;
        IF (ROW_COUNT = 0) THEN
            IF (NOT EXISTS (SELECT 1 FROM TBESTSALDO S WHERE S.PRODUTO = :PROD AND S.G = :G)) THEN
                INSERT INTO TBESTSALDO (PRODUTO, G, DESDE, SALDO)
                VALUES (:PROD, :G, TIMESTAMP '1900-01-01 00:00:00',
                        CASE WHEN :QUANDO >= TIMESTAMP '1900-01-01 00:00:00' THEN -:Q ELSE 0 END);
        WHEN ANY DO
            INSERT INTO TBESTSALDO_PEND (ID, PRODUTO, G, QUANDO, Q)
            VALUES (NEXT VALUE FOR GEN_TBESTSALDO_PEND_ID, :PROD, :G, :QUANDO, :Q);
    END
END^

/* PC_ESTSALDO_LINHA: rebuilds the balance of line (PROD, G) from its latest movement and the valid
   items sold since, and drops its pending rows (the items behind them are counted again). Exact in
   a snapshot transaction, or with no sale being written at the same time. */
CREATE OR ALTER PROCEDURE PC_ESTSALDO_LINHA (
    PROD VARCHAR(14),
    G VARCHAR(8))
AS
DECLARE VARIABLE BASE NUMERIC(18,3);
DECLARE VARIABLE DESDE TIMESTAMP;
DECLARE VARIABLE VENDIDO NUMERIC(18,3);
BEGIN
    G = COALESCE(G, '');
    BASE = 0;
    DESDE = TIMESTAMP '1900-01-01 00:00:00';
    SELECT FIRST 1 COALESCE(M.ESTOQUE, 0),
           COALESCE(M.DATA, DATE '1900-01-01') + COALESCE(M.HORA, TIME '00:00:00')
      FROM TBESTOQUESDET M
     WHERE M.PRODUTO = :PROD
       AND COALESCE(M.CODGRADE, '') = :G
     ORDER BY M.ID DESC
      INTO :BASE, :DESDE;
    SELECT COALESCE(SUM(D.QUANTIDADE), 0)
      FROM TBVENDASDET D
     WHERE D.PRODUTO = :PROD
       AND D.DATA >= CAST(:DESDE AS DATE)
       AND D.DATA + COALESCE(D.HORA, TIME '00:00:00') >= :DESDE
       AND COALESCE(D.CODGRADE, '') = :G
       AND COALESCE(D.CANCELADA, 'N') <> 'S'
       AND COALESCE(D.DAV_CANCELADO, 'N') <> 'S'
       AND COALESCE(D.TIPO_DOC, 'V') = 'V'
       AND NOT EXISTS (SELECT 1 FROM TBVENDAS V
                        WHERE V.COD = D.VENDA
                          AND (V.CANCELADA = 'S' OR V.DOC_TIPO IN ('P', 'D')))
      PLAN (D INDEX (IX_TBVENDASDET_PRODUTO_DATA))
      INTO :VENDIDO;
    DELETE FROM TBESTSALDO_PEND P WHERE P.PRODUTO = :PROD AND P.G = :G;
    UPDATE OR INSERT INTO TBESTSALDO (PRODUTO, G, DESDE, SALDO)
    VALUES (:PROD, :G, :DESDE, :BASE - :VENDIDO)
    MATCHING (PRODUTO, G);
END^

/* PC_ESTSALDO_REFAZER: rebuilds every line with something pending (a back office may call it in a
   snapshot transaction after a stock count written in read committed). A line that another
   transaction holds keeps its pending rows for the next time. */
CREATE OR ALTER PROCEDURE PC_ESTSALDO_REFAZER
AS
DECLARE VARIABLE PROD VARCHAR(14);
DECLARE VARIABLE G VARCHAR(8);
BEGIN
    FOR SELECT P.PRODUTO, P.G FROM TBESTSALDO_PEND P GROUP BY 1, 2 INTO :PROD, :G
    DO
    BEGIN
        EXECUTE PROCEDURE PC_ESTSALDO_LINHA(:PROD, :G);
        WHEN ANY DO
        BEGIN
        END
    END
END^

/* PC_ESTSALDO_ENCHER: fills the balance of every line from the movements and the sale items (an
   empty balance only). */
CREATE OR ALTER PROCEDURE PC_ESTSALDO_ENCHER
AS
BEGIN
    IF (EXISTS (SELECT 1 FROM TBESTSALDO)) THEN EXIT;
    INSERT INTO TBESTSALDO (PRODUTO, G, DESDE, SALDO)
    SELECT U.PRODUTO, U.G,
           COALESCE(M.DATA, DATE '1900-01-01') + COALESCE(M.HORA, TIME '00:00:00'),
           COALESCE(M.ESTOQUE, 0)
      FROM (SELECT M.PRODUTO, COALESCE(M.CODGRADE, '') AS G, MAX(M.ID) AS ID
              FROM TBESTOQUESDET M
             WHERE M.PRODUTO IS NOT NULL
             GROUP BY 1, 2) U
      JOIN TBESTOQUESDET M ON M.ID = U.ID;
    MERGE INTO TBESTSALDO S
    USING (SELECT I.PRODUTO, I.G, SUM(I.Q) AS Q
             FROM (SELECT D.PRODUTO, COALESCE(D.CODGRADE, '') AS G,
                          D.DATA + COALESCE(D.HORA, TIME '00:00:00') AS QUANDO, D.QUANTIDADE AS Q
                     FROM TBVENDASDET D
                    WHERE D.DATA IS NOT NULL
                      AND D.PRODUTO IS NOT NULL
                      AND COALESCE(D.CANCELADA, 'N') <> 'S'
                      AND COALESCE(D.DAV_CANCELADO, 'N') <> 'S'
                      AND COALESCE(D.TIPO_DOC, 'V') = 'V'
                   UNION ALL
                   SELECT D.PRODUTO, COALESCE(D.CODGRADE, ''),
                          D.DATA + COALESCE(D.HORA, TIME '00:00:00'), -D.QUANTIDADE
                     FROM TBVENDAS V
                     JOIN TBVENDASDET D ON D.VENDA = V.COD
                    WHERE (V.CANCELADA = 'S' OR V.DOC_TIPO IN ('P', 'D'))
                      AND D.DATA IS NOT NULL
                      AND D.PRODUTO IS NOT NULL
                      AND COALESCE(D.CANCELADA, 'N') <> 'S'
                      AND COALESCE(D.DAV_CANCELADO, 'N') <> 'S'
                      AND COALESCE(D.TIPO_DOC, 'V') = 'V'
                   PLAN JOIN (V NATURAL, D INDEX (IX_TBVENDASDET_VENDA))) I
             LEFT JOIN TBESTSALDO B ON B.PRODUTO = I.PRODUTO AND B.G = I.G
            WHERE I.QUANDO >= COALESCE(B.DESDE, TIMESTAMP '1900-01-01 00:00:00')
            GROUP BY 1, 2) X
       ON S.PRODUTO = X.PRODUTO AND S.G = X.G
    WHEN MATCHED THEN UPDATE SET S.SALDO = S.SALDO - X.Q
    WHEN NOT MATCHED THEN INSERT (PRODUTO, G, DESDE, SALDO)
        VALUES (X.PRODUTO, X.G, TIMESTAMP '1900-01-01 00:00:00', -X.Q);
END^

/* A sale item counts in its line while it is valid: dated, not cancelled, of sale type, and its
   header (when there is one) neither cancelled nor a pre-sale/DAV. */
CREATE OR ALTER TRIGGER TBVENDASDET_SALDO FOR TBVENDASDET
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 20
AS
BEGIN
    IF (UPDATING) THEN
        IF (NEW.PRODUTO IS NOT DISTINCT FROM OLD.PRODUTO
            AND NEW.CODGRADE IS NOT DISTINCT FROM OLD.CODGRADE
            AND NEW.DATA IS NOT DISTINCT FROM OLD.DATA
            AND NEW.HORA IS NOT DISTINCT FROM OLD.HORA
            AND NEW.QUANTIDADE IS NOT DISTINCT FROM OLD.QUANTIDADE
            AND NEW.CANCELADA IS NOT DISTINCT FROM OLD.CANCELADA
            AND NEW.DAV_CANCELADO IS NOT DISTINCT FROM OLD.DAV_CANCELADO
            AND NEW.TIPO_DOC IS NOT DISTINCT FROM OLD.TIPO_DOC
            AND NEW.VENDA IS NOT DISTINCT FROM OLD.VENDA) THEN EXIT;
    IF (NOT INSERTING) THEN
        IF (OLD.DATA IS NOT NULL AND OLD.PRODUTO IS NOT NULL
            AND COALESCE(OLD.CANCELADA, 'N') <> 'S'
            AND COALESCE(OLD.DAV_CANCELADO, 'N') <> 'S'
            AND COALESCE(OLD.TIPO_DOC, 'V') = 'V'
            AND NOT EXISTS (SELECT 1 FROM TBVENDAS V
                             WHERE V.COD = OLD.VENDA
                               AND (V.CANCELADA = 'S' OR V.DOC_TIPO IN ('P', 'D')))) THEN
            EXECUTE PROCEDURE PC_ESTSALDO_ITEM(OLD.PRODUTO, OLD.CODGRADE,
                                               OLD.DATA + COALESCE(OLD.HORA, TIME '00:00:00'),
                                               -OLD.QUANTIDADE);
    IF (NOT DELETING) THEN
        IF (NEW.DATA IS NOT NULL AND NEW.PRODUTO IS NOT NULL
            AND COALESCE(NEW.CANCELADA, 'N') <> 'S'
            AND COALESCE(NEW.DAV_CANCELADO, 'N') <> 'S'
            AND COALESCE(NEW.TIPO_DOC, 'V') = 'V'
            AND NOT EXISTS (SELECT 1 FROM TBVENDAS V
                             WHERE V.COD = NEW.VENDA
                               AND (V.CANCELADA = 'S' OR V.DOC_TIPO IN ('P', 'D')))) THEN
            EXECUTE PROCEDURE PC_ESTSALDO_ITEM(NEW.PRODUTO, NEW.CODGRADE,
                                               NEW.DATA + COALESCE(NEW.HORA, TIME '00:00:00'),
                                               NEW.QUANTIDADE);
END^

/* A header that is cancelled or becomes a pre-sale/DAV (or stops being one, or goes) takes its
   valid items out of their lines (or puts them back). */
CREATE OR ALTER TRIGGER TBVENDAS_SALDO FOR TBVENDAS
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 20
AS
DECLARE VARIABLE ANTES BOOLEAN = FALSE;
DECLARE VARIABLE DEPOIS BOOLEAN = FALSE;
DECLARE VARIABLE K CHAR(8);
DECLARE VARIABLE SINAL INTEGER;
DECLARE VARIABLE PROD CHAR(14);
DECLARE VARIABLE G VARCHAR(8);
DECLARE VARIABLE QUANDO TIMESTAMP;
DECLARE VARIABLE Q NUMERIC(18,3);
DECLARE VARIABLE VEZ INTEGER = 0;
BEGIN
    IF (NOT INSERTING) THEN ANTES = (OLD.CANCELADA = 'S' OR OLD.DOC_TIPO IN ('P', 'D'));
    IF (NOT DELETING) THEN DEPOIS = (NEW.CANCELADA = 'S' OR NEW.DOC_TIPO IN ('P', 'D'));
    ANTES = COALESCE(ANTES, FALSE);
    DEPOIS = COALESCE(DEPOIS, FALSE);
    IF (UPDATING) THEN
        IF (OLD.COD = NEW.COD AND ANTES = DEPOIS) THEN EXIT;
    /* the items under the old code stop being under an invalid header (+1: sold again), those under
       the new code start being under one (-1) */
    WHILE (VEZ < 2) DO
    BEGIN
        VEZ = VEZ + 1;
        K = NULL;
        SINAL = 0;
        IF (VEZ = 1 AND NOT INSERTING AND ANTES) THEN
        BEGIN
            K = OLD.COD;
            SINAL = 1;
        END
        IF (VEZ = 2 AND NOT DELETING AND DEPOIS) THEN
        BEGIN
            K = NEW.COD;
            SINAL = -1;
        END
        IF (K IS NOT NULL) THEN
            FOR SELECT D.PRODUTO, D.CODGRADE, D.DATA + COALESCE(D.HORA, TIME '00:00:00'), D.QUANTIDADE
                  FROM TBVENDASDET D
                 WHERE D.VENDA = :K
                   AND D.DATA IS NOT NULL
                   AND COALESCE(D.CANCELADA, 'N') <> 'S'
                   AND COALESCE(D.DAV_CANCELADO, 'N') <> 'S'
                   AND COALESCE(D.TIPO_DOC, 'V') = 'V'
                  INTO :PROD, :G, :QUANDO, :Q
            DO
                EXECUTE PROCEDURE PC_ESTSALDO_ITEM(:PROD, :G, :QUANDO, :SINAL * :Q);
    END
END^

/* A movement sets a new base for its line: rebuilt at once in a snapshot transaction, otherwise
   marked for the readers and the next rebuild. */
CREATE OR ALTER TRIGGER TBESTOQUESDET_SALDO FOR TBESTOQUESDET
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 20
AS
DECLARE VARIABLE VEZ INTEGER = 0;
DECLARE VARIABLE PROD VARCHAR(14);
DECLARE VARIABLE G VARCHAR(8);
DECLARE VARIABLE ISOLAMENTO VARCHAR(20);
BEGIN
    ISOLAMENTO = RDB$GET_CONTEXT('SYSTEM', 'ISOLATION_LEVEL');
    WHILE (VEZ < 2) DO
    BEGIN
        VEZ = VEZ + 1;
        PROD = NULL;
        IF (VEZ = 1 AND NOT INSERTING) THEN
        BEGIN
            PROD = OLD.PRODUTO;
            G = COALESCE(OLD.CODGRADE, '');
        END
        IF (VEZ = 2 AND NOT DELETING) THEN
        BEGIN
            PROD = NEW.PRODUTO;
            G = COALESCE(NEW.CODGRADE, '');
            IF (UPDATING AND PROD IS NOT DISTINCT FROM OLD.PRODUTO AND G = COALESCE(OLD.CODGRADE, '')) THEN
                PROD = NULL;
        END
        IF (PROD IS NOT NULL) THEN
        BEGIN
            IF (ISOLAMENTO IN ('SNAPSHOT', 'CONSISTENCY')) THEN
            BEGIN
                EXECUTE PROCEDURE PC_ESTSALDO_LINHA(:PROD, :G);
                WHEN ANY DO
                    INSERT INTO TBESTSALDO_PEND (ID, PRODUTO, G, QUANDO, Q)
                    VALUES (NEXT VALUE FOR GEN_TBESTSALDO_PEND_ID, :PROD, :G, NULL, NULL);
            END
            ELSE
                INSERT INTO TBESTSALDO_PEND (ID, PRODUTO, G, QUANDO, Q)
                VALUES (NEXT VALUE FOR GEN_TBESTSALDO_PEND_ID, :PROD, :G, NULL, NULL);
        END
    END
END^

/* PC_ESTOQUES_PASSADO: the rows of PC_ESTOQUES_ATE(ATE) (every product, in code order, with its
   stock before ATE, null = now), counted the same way in fewer rows: the valid items sold before
   the earliest movement dated before ATE (M0) are added up per stock line, and they count only
   for the lines without a movement before ATE (for the others they precede the line's latest
   movement); only the items from M0 on are read per moment and compared with the line's latest
   movement. With no movement before ATE (a date before the first stock count) every item is read
   per line. The items of cancelled sales, pre-sales and DAVs come through the indexes of those few
   headers. */
CREATE OR ALTER PROCEDURE PC_ESTOQUES_PASSADO (
    ATE TIMESTAMP)
RETURNS (
    COD VARCHAR(8),
    ESTOQUE NUMERIC(18,3))
AS
DECLARE VARIABLE ESPECIAL BOOLEAN;
DECLARE VARIABLE TEMGRADE BOOLEAN;
DECLARE VARIABLE M0 TIMESTAMP;
DECLARE VARIABLE MP VARCHAR(8);
DECLARE VARIABLE MG VARCHAR(8);
DECLARE VARIABLE MBASE NUMERIC(18,3);
DECLARE VARIABLE MDESDE TIMESTAMP;
DECLARE VARIABLE MFIM BOOLEAN = FALSE;
DECLARE VARIABLE AP CHAR(14);
DECLARE VARIABLE AG VARCHAR(8);
DECLARE VARIABLE AQ NUMERIC(18,3);
DECLARE VARIABLE AFIM BOOLEAN = FALSE;
DECLARE VARIABLE VP CHAR(14);
DECLARE VARIABLE VG VARCHAR(8);
DECLARE VARIABLE VQUANDO TIMESTAMP;
DECLARE VARIABLE VQ NUMERIC(18,3);
DECLARE VARIABLE VFIM BOOLEAN = FALSE;
DECLARE VARIABLE GP VARCHAR(8);
DECLARE VARIABLE GG VARCHAR(8);
DECLARE VARIABLE GFIM BOOLEAN = FALSE;
DECLARE VARIABLE LG VARCHAR(8);
DECLARE VARIABLE LINHA NUMERIC(18,3);
DECLARE VARIABLE DESDE TIMESTAMP;
DECLARE VARIABLE MOVIDA BOOLEAN;
DECLARE VARIABLE MAIS BOOLEAN;
DECLARE VARIABLE KP VARCHAR(8);
DECLARE VARIABLE KFIM BOOLEAN = FALSE;
/* the latest movement before ATE of each line ('' = the product's own line) */
DECLARE CM CURSOR FOR (
    SELECT U.PRODUTO, U.G,
           COALESCE(M.ESTOQUE, 0) AS BASE,
           COALESCE(M.DATA, DATE '1900-01-01') + COALESCE(M.HORA, TIME '00:00:00') AS DESDE
      FROM (SELECT M.PRODUTO, COALESCE(M.CODGRADE, '') AS G, MAX(M.ID) AS ID
              FROM TBESTOQUESDET M
             WHERE COALESCE(M.DATA, DATE '1900-01-01') + COALESCE(M.HORA, TIME '00:00:00') < :ATE
             GROUP BY 1, 2) U
      JOIN TBESTOQUESDET M ON M.ID = U.ID
     ORDER BY 1, 2);
/* the valid items sold from 1900-01-01 to before M0, per line; the items of an invalid header
   count negated */
DECLARE CA CURSOR FOR (
    SELECT I.PRODUTO, I.G, SUM(I.Q) AS Q
      FROM (SELECT D.PRODUTO, COALESCE(D.CODGRADE, '') AS G, D.QUANTIDADE AS Q
              FROM TBVENDASDET D
             WHERE D.DATA BETWEEN DATE '1900-01-01' AND CAST(:M0 AS DATE)
               AND D.DATA + COALESCE(D.HORA, TIME '00:00:00') < :M0
               AND COALESCE(D.CANCELADA, 'N') <> 'S'
               AND COALESCE(D.DAV_CANCELADO, 'N') <> 'S'
               AND COALESCE(D.TIPO_DOC, 'V') = 'V'
            UNION ALL
            SELECT D.PRODUTO, COALESCE(D.CODGRADE, ''), -D.QUANTIDADE
              FROM TBVENDAS V
              JOIN TBVENDASDET D ON D.VENDA = V.COD
             WHERE (V.CANCELADA = 'S' OR V.DOC_TIPO IN ('P', 'D'))
               AND D.DATA BETWEEN DATE '1900-01-01' AND CAST(:M0 AS DATE)
               AND D.DATA + COALESCE(D.HORA, TIME '00:00:00') < :M0
               AND COALESCE(D.CANCELADA, 'N') <> 'S'
               AND COALESCE(D.DAV_CANCELADO, 'N') <> 'S'
               AND COALESCE(D.TIPO_DOC, 'V') = 'V'
            PLAN JOIN (V INDEX (IX_TBVENDAS_CANCELADA, IX_TBVENDAS_DOCTIPO_STATUS, IX_TBVENDAS_DOCTIPO_STATUS),
                       D INDEX (IX_TBVENDASDET_VENDA))) I
     GROUP BY 1, 2
     ORDER BY 1, 2);
/* the valid items sold from M0 to before ATE, per line and moment */
DECLARE CV CURSOR FOR (
    SELECT I.PRODUTO, I.G, I.QUANDO, SUM(I.Q) AS Q
      FROM (SELECT D.PRODUTO, COALESCE(D.CODGRADE, '') AS G,
                   D.DATA + COALESCE(D.HORA, TIME '00:00:00') AS QUANDO, D.QUANTIDADE AS Q
              FROM TBVENDASDET D
             WHERE D.DATA BETWEEN CAST(:M0 AS DATE) AND CAST(:ATE AS DATE)
               AND D.DATA + COALESCE(D.HORA, TIME '00:00:00') >= :M0
               AND D.DATA + COALESCE(D.HORA, TIME '00:00:00') < :ATE
               AND COALESCE(D.CANCELADA, 'N') <> 'S'
               AND COALESCE(D.DAV_CANCELADO, 'N') <> 'S'
               AND COALESCE(D.TIPO_DOC, 'V') = 'V'
            UNION ALL
            SELECT D.PRODUTO, COALESCE(D.CODGRADE, ''),
                   D.DATA + COALESCE(D.HORA, TIME '00:00:00'), -D.QUANTIDADE
              FROM TBVENDAS V
              JOIN TBVENDASDET D ON D.VENDA = V.COD
             WHERE (V.CANCELADA = 'S' OR V.DOC_TIPO IN ('P', 'D'))
               AND D.DATA BETWEEN CAST(:M0 AS DATE) AND CAST(:ATE AS DATE)
               AND D.DATA + COALESCE(D.HORA, TIME '00:00:00') >= :M0
               AND D.DATA + COALESCE(D.HORA, TIME '00:00:00') < :ATE
               AND COALESCE(D.CANCELADA, 'N') <> 'S'
               AND COALESCE(D.DAV_CANCELADO, 'N') <> 'S'
               AND COALESCE(D.TIPO_DOC, 'V') = 'V'
            PLAN JOIN (V INDEX (IX_TBVENDAS_CANCELADA, IX_TBVENDAS_DOCTIPO_STATUS, IX_TBVENDAS_DOCTIPO_STATUS),
                       D INDEX (IX_TBVENDASDET_VENDA))) I
     GROUP BY 1, 2, 3
     ORDER BY 1, 2);
/* the grade items of the grade products, in product and grade item order */
DECLARE CG CURSOR FOR (
    SELECT G.PRODUTO, G.COD
      FROM TBPRODGRADE G
      JOIN TBPRODUTOS P ON P.COD = G.PRODUTO
     WHERE P.GRADE = 'S'
     ORDER BY 1, 2);
/* the products that are a component of some kit */
DECLARE CK CURSOR FOR (
    SELECT C.PRODUTO
      FROM TBPRODCOMP C
     WHERE C.PRODUTO IS NOT NULL
       AND C.PRODCOMP IS NOT NULL
     GROUP BY 1
     ORDER BY 1);
BEGIN
    IF (ATE IS NULL) THEN ATE = TIMESTAMP '9999-12-31 23:59:59';
    M0 = NULL;
    SELECT MIN(COALESCE(M.DATA, DATE '1900-01-01') + COALESCE(M.HORA, TIME '00:00:00'))
      FROM TBESTOQUESDET M
     WHERE COALESCE(M.DATA, DATE '1900-01-01') + COALESCE(M.HORA, TIME '00:00:00') < :ATE
      INTO :M0;
    M0 = COALESCE(M0, ATE);
    OPEN CM;
    FETCH CM INTO :MP, :MG, :MBASE, :MDESDE;
    IF (ROW_COUNT = 0) THEN MFIM = TRUE;
    OPEN CA;
    FETCH CA INTO :AP, :AG, :AQ;
    IF (ROW_COUNT = 0) THEN AFIM = TRUE;
    OPEN CV;
    FETCH CV INTO :VP, :VG, :VQUANDO, :VQ;
    IF (ROW_COUNT = 0) THEN VFIM = TRUE;
    OPEN CG;
    FETCH CG INTO :GP, :GG;
    IF (ROW_COUNT = 0) THEN GFIM = TRUE;
    OPEN CK;
    FETCH CK INTO :KP;
    IF (ROW_COUNT = 0) THEN KFIM = TRUE;
    FOR SELECT P.COD, COALESCE(P.COMPOSTO, '') = 'SIM', COALESCE(P.GRADE, '') = 'S'
          FROM TBPRODUTOS P
         ORDER BY P.COD
          INTO :COD, :ESPECIAL, :TEMGRADE
    DO
    BEGIN
        WHILE (NOT MFIM AND MP < COD) DO
        BEGIN
            FETCH CM INTO :MP, :MG, :MBASE, :MDESDE;
            IF (ROW_COUNT = 0) THEN MFIM = TRUE;
        END
        WHILE (NOT AFIM AND AP < COD) DO
        BEGIN
            FETCH CA INTO :AP, :AG, :AQ;
            IF (ROW_COUNT = 0) THEN AFIM = TRUE;
        END
        WHILE (NOT VFIM AND VP < COD) DO
        BEGIN
            FETCH CV INTO :VP, :VG, :VQUANDO, :VQ;
            IF (ROW_COUNT = 0) THEN VFIM = TRUE;
        END
        WHILE (NOT GFIM AND GP < COD) DO
        BEGIN
            FETCH CG INTO :GP, :GG;
            IF (ROW_COUNT = 0) THEN GFIM = TRUE;
        END
        WHILE (NOT KFIM AND KP < COD) DO
        BEGIN
            FETCH CK INTO :KP;
            IF (ROW_COUNT = 0) THEN KFIM = TRUE;
        END
        /* a kit component, or a grade product with a blank grade item code (which stands for the
           product's own line; blank codes come first), is counted one by one */
        IF (NOT KFIM AND KP = COD) THEN ESPECIAL = TRUE;
        IF (TEMGRADE AND NOT GFIM AND GP = COD AND TRIM(GG) = '') THEN ESPECIAL = TRUE;
        IF (ESPECIAL) THEN
            EXECUTE PROCEDURE PC_EST_PRODUTO(:COD, :ATE) RETURNING_VALUES :ESTOQUE;
        ELSE
        BEGIN
            /* the product's own line, then (a grade product) the line of each of its grade items;
               lines of unknown grade items are passed over */
            ESTOQUE = 0;
            LG = '';
            MAIS = TRUE;
            WHILE (MAIS) DO
            BEGIN
                WHILE (NOT MFIM AND MP = COD AND MG < LG) DO
                BEGIN
                    FETCH CM INTO :MP, :MG, :MBASE, :MDESDE;
                    IF (ROW_COUNT = 0) THEN MFIM = TRUE;
                END
                WHILE (NOT AFIM AND AP = COD AND AG < LG) DO
                BEGIN
                    FETCH CA INTO :AP, :AG, :AQ;
                    IF (ROW_COUNT = 0) THEN AFIM = TRUE;
                END
                WHILE (NOT VFIM AND VP = COD AND VG < LG) DO
                BEGIN
                    FETCH CV INTO :VP, :VG, :VQUANDO, :VQ;
                    IF (ROW_COUNT = 0) THEN VFIM = TRUE;
                END
                LINHA = 0;
                DESDE = TIMESTAMP '1900-01-01 00:00:00';
                MOVIDA = FALSE;
                IF (NOT MFIM AND MP = COD AND MG = LG) THEN
                BEGIN
                    LINHA = MBASE;
                    DESDE = MDESDE;
                    MOVIDA = TRUE;
                END
                IF (NOT AFIM AND AP = COD AND AG = LG) THEN
                BEGIN
                    IF (NOT MOVIDA) THEN LINHA = LINHA - AQ;
                    FETCH CA INTO :AP, :AG, :AQ;
                    IF (ROW_COUNT = 0) THEN AFIM = TRUE;
                END
                WHILE (NOT VFIM AND VP = COD AND VG = LG) DO
                BEGIN
                    IF (VQUANDO >= DESDE) THEN LINHA = LINHA - VQ;
                    FETCH CV INTO :VP, :VG, :VQUANDO, :VQ;
                    IF (ROW_COUNT = 0) THEN VFIM = TRUE;
                END
                ESTOQUE = ESTOQUE + LINHA;
                MAIS = FALSE;
                IF (TEMGRADE AND NOT GFIM AND GP = COD) THEN
                BEGIN
                    LG = GG;
                    MAIS = TRUE;
                    FETCH CG INTO :GP, :GG;
                    IF (ROW_COUNT = 0) THEN GFIM = TRUE;
                END
            END
        END
        ESTOQUE = COALESCE(ESTOQUE, 0);
        SUSPEND;
    END
    CLOSE CM;
    CLOSE CA;
    CLOSE CV;
    CLOSE CG;
    CLOSE CK;
END^

/* PC_ESTOQUES_SALDO: every product, in code order, with its stock before ATE (null = now): the same
   rows as PC_ESTOQUES_ATE, from the running balance. Each stock line (a product's own line, or one
   grade item of a grade product) is its balance, less what is pending for it, plus its valid items
   sold from ATE on; a line marked for rebuilding, or whose latest movement is not before ATE, is
   counted by PC_EST_LINHA. Kits, kit components and grade products with a blank grade item code
   go through PC_EST_PRODUTO, as in PC_ESTOQUES_ATE. When more than 1000 lines would be counted one
   by one (a stock count not yet folded in, a date before recent counts), the whole catalogue is
   counted by PC_ESTOQUES_PASSADO instead. */
CREATE OR ALTER PROCEDURE PC_ESTOQUES_SALDO (
    ATE TIMESTAMP)
RETURNS (
    COD VARCHAR(8),
    ESTOQUE NUMERIC(18,3))
AS
DECLARE VARIABLE ESPECIAL BOOLEAN;
DECLARE VARIABLE TEMGRADE BOOLEAN;
DECLARE VARIABLE AVULSAS INTEGER;
DECLARE VARIABLE SP VARCHAR(14);
DECLARE VARIABLE SG VARCHAR(8);
DECLARE VARIABLE SDESDE TIMESTAMP;
DECLARE VARIABLE SSALDO NUMERIC(18,3);
DECLARE VARIABLE SFIM BOOLEAN = FALSE;
DECLARE VARIABLE PP VARCHAR(14);
DECLARE VARIABLE PG VARCHAR(8);
DECLARE VARIABLE PQUANDO TIMESTAMP;
DECLARE VARIABLE PQ NUMERIC(18,3);
DECLARE VARIABLE PFIM BOOLEAN = FALSE;
DECLARE VARIABLE VP CHAR(14);
DECLARE VARIABLE VG VARCHAR(8);
DECLARE VARIABLE VQ NUMERIC(18,3);
DECLARE VARIABLE VFIM BOOLEAN = FALSE;
DECLARE VARIABLE GP VARCHAR(8);
DECLARE VARIABLE GG VARCHAR(8);
DECLARE VARIABLE GFIM BOOLEAN = FALSE;
DECLARE VARIABLE KP VARCHAR(8);
DECLARE VARIABLE KFIM BOOLEAN = FALSE;
DECLARE VARIABLE LG VARCHAR(8);
DECLARE VARIABLE LINHA NUMERIC(18,3);
DECLARE VARIABLE DESDE TIMESTAMP;
DECLARE VARIABLE REFAZ BOOLEAN;
DECLARE VARIABLE MAIS BOOLEAN;
/* the balance of every line */
DECLARE CS CURSOR FOR (
    SELECT S.PRODUTO, S.G, S.DESDE, S.SALDO
      FROM TBESTSALDO S
     ORDER BY S.PRODUTO, S.G);
/* what is pending, per line and moment (a null moment marks the line for rebuilding) */
DECLARE CP CURSOR FOR (
    SELECT P.PRODUTO, P.G, P.QUANDO, SUM(P.Q) AS Q
      FROM TBESTSALDO_PEND P
     GROUP BY 1, 2, 3
     ORDER BY 1, 2);
/* the valid items sold from ATE on, per line; the items of an invalid header count negated */
DECLARE CV CURSOR FOR (
    SELECT I.PRODUTO, I.G, SUM(I.Q) AS Q
      FROM (SELECT D.PRODUTO, COALESCE(D.CODGRADE, '') AS G, D.QUANTIDADE AS Q
              FROM TBVENDASDET D
             WHERE D.DATA >= CAST(:ATE AS DATE)
               AND D.DATA + COALESCE(D.HORA, TIME '00:00:00') >= :ATE
               AND COALESCE(D.CANCELADA, 'N') <> 'S'
               AND COALESCE(D.DAV_CANCELADO, 'N') <> 'S'
               AND COALESCE(D.TIPO_DOC, 'V') = 'V'
            PLAN (D INDEX (IX_TBVENDASDET_DATA))
            UNION ALL
            SELECT D.PRODUTO, COALESCE(D.CODGRADE, ''), -D.QUANTIDADE
              FROM TBVENDAS V
              JOIN TBVENDASDET D ON D.VENDA = V.COD
             WHERE (V.CANCELADA = 'S' OR V.DOC_TIPO IN ('P', 'D'))
               AND D.DATA >= CAST(:ATE AS DATE)
               AND D.DATA + COALESCE(D.HORA, TIME '00:00:00') >= :ATE
               AND COALESCE(D.CANCELADA, 'N') <> 'S'
               AND COALESCE(D.DAV_CANCELADO, 'N') <> 'S'
               AND COALESCE(D.TIPO_DOC, 'V') = 'V'
            PLAN JOIN (V INDEX (IX_TBVENDAS_CANCELADA, IX_TBVENDAS_DOCTIPO_STATUS, IX_TBVENDAS_DOCTIPO_STATUS),
                       D INDEX (IX_TBVENDASDET_VENDA))) I
     GROUP BY 1, 2
     ORDER BY 1, 2);
/* the grade items of the grade products, in product and grade item order */
DECLARE CG CURSOR FOR (
    SELECT G.PRODUTO, G.COD
      FROM TBPRODGRADE G
      JOIN TBPRODUTOS P ON P.COD = G.PRODUTO
     WHERE P.GRADE = 'S'
     ORDER BY 1, 2);
/* the products that are a component of some kit */
DECLARE CK CURSOR FOR (
    SELECT C.PRODUTO
      FROM TBPRODCOMP C
     WHERE C.PRODUTO IS NOT NULL
       AND C.PRODCOMP IS NOT NULL
     GROUP BY 1
     ORDER BY 1);
BEGIN
    IF (ATE IS NULL) THEN ATE = TIMESTAMP '9999-12-31 23:59:59';
    /* counted no further than the limit */
    SELECT COUNT(*) FROM (SELECT FIRST 1001 1 AS N FROM TBESTSALDO S WHERE S.DESDE >= :ATE) INTO :AVULSAS;
    AVULSAS = AVULSAS + (SELECT COUNT(*)
                           FROM (SELECT FIRST 1001 1 AS N FROM TBESTSALDO_PEND P WHERE P.QUANDO IS NULL));
    IF (AVULSAS > 1000) THEN
    BEGIN
        FOR SELECT E.COD, E.ESTOQUE FROM PC_ESTOQUES_PASSADO(:ATE) E INTO :COD, :ESTOQUE
        DO
            SUSPEND;
        EXIT;
    END
    OPEN CS;
    FETCH CS INTO :SP, :SG, :SDESDE, :SSALDO;
    IF (ROW_COUNT = 0) THEN SFIM = TRUE;
    OPEN CP;
    FETCH CP INTO :PP, :PG, :PQUANDO, :PQ;
    IF (ROW_COUNT = 0) THEN PFIM = TRUE;
    OPEN CV;
    FETCH CV INTO :VP, :VG, :VQ;
    IF (ROW_COUNT = 0) THEN VFIM = TRUE;
    OPEN CG;
    FETCH CG INTO :GP, :GG;
    IF (ROW_COUNT = 0) THEN GFIM = TRUE;
    OPEN CK;
    FETCH CK INTO :KP;
    IF (ROW_COUNT = 0) THEN KFIM = TRUE;
    FOR SELECT P.COD, COALESCE(P.COMPOSTO, '') = 'SIM', COALESCE(P.GRADE, '') = 'S'
          FROM TBPRODUTOS P
         ORDER BY P.COD
          INTO :COD, :ESPECIAL, :TEMGRADE
    DO
    BEGIN
        WHILE (NOT SFIM AND SP < COD) DO
        BEGIN
            FETCH CS INTO :SP, :SG, :SDESDE, :SSALDO;
            IF (ROW_COUNT = 0) THEN SFIM = TRUE;
        END
        WHILE (NOT PFIM AND PP < COD) DO
        BEGIN
            FETCH CP INTO :PP, :PG, :PQUANDO, :PQ;
            IF (ROW_COUNT = 0) THEN PFIM = TRUE;
        END
        WHILE (NOT VFIM AND VP < COD) DO
        BEGIN
            FETCH CV INTO :VP, :VG, :VQ;
            IF (ROW_COUNT = 0) THEN VFIM = TRUE;
        END
        WHILE (NOT GFIM AND GP < COD) DO
        BEGIN
            FETCH CG INTO :GP, :GG;
            IF (ROW_COUNT = 0) THEN GFIM = TRUE;
        END
        WHILE (NOT KFIM AND KP < COD) DO
        BEGIN
            FETCH CK INTO :KP;
            IF (ROW_COUNT = 0) THEN KFIM = TRUE;
        END
        IF (NOT KFIM AND KP = COD) THEN ESPECIAL = TRUE;
        IF (TEMGRADE AND NOT GFIM AND GP = COD AND TRIM(GG) = '') THEN ESPECIAL = TRUE;
        IF (ESPECIAL) THEN
            EXECUTE PROCEDURE PC_EST_PRODUTO(:COD, :ATE) RETURNING_VALUES :ESTOQUE;
        ELSE
        BEGIN
            /* the product's own line, then (a grade product) the line of each of its grade items;
               lines of unknown grade items are passed over */
            ESTOQUE = 0;
            LG = '';
            MAIS = TRUE;
            WHILE (MAIS) DO
            BEGIN
                WHILE (NOT SFIM AND SP = COD AND SG < LG) DO
                BEGIN
                    FETCH CS INTO :SP, :SG, :SDESDE, :SSALDO;
                    IF (ROW_COUNT = 0) THEN SFIM = TRUE;
                END
                WHILE (NOT PFIM AND PP = COD AND PG < LG) DO
                BEGIN
                    FETCH CP INTO :PP, :PG, :PQUANDO, :PQ;
                    IF (ROW_COUNT = 0) THEN PFIM = TRUE;
                END
                WHILE (NOT VFIM AND VP = COD AND VG < LG) DO
                BEGIN
                    FETCH CV INTO :VP, :VG, :VQ;
                    IF (ROW_COUNT = 0) THEN VFIM = TRUE;
                END
                LINHA = 0;
                DESDE = TIMESTAMP '1900-01-01 00:00:00';
                IF (NOT SFIM AND SP = COD AND SG = LG) THEN
                BEGIN
                    LINHA = SSALDO;
                    DESDE = SDESDE;
                END
                REFAZ = DESDE >= ATE;
                WHILE (NOT PFIM AND PP = COD AND PG = LG) DO
                BEGIN
                    IF (PQUANDO IS NULL) THEN REFAZ = TRUE;
                    ELSE IF (PQUANDO >= DESDE) THEN LINHA = LINHA - PQ;
                    FETCH CP INTO :PP, :PG, :PQUANDO, :PQ;
                    IF (ROW_COUNT = 0) THEN PFIM = TRUE;
                END
                WHILE (NOT VFIM AND VP = COD AND VG = LG) DO
                BEGIN
                    LINHA = LINHA + VQ;
                    FETCH CV INTO :VP, :VG, :VQ;
                    IF (ROW_COUNT = 0) THEN VFIM = TRUE;
                END
                IF (REFAZ) THEN
                    EXECUTE PROCEDURE PC_EST_LINHA(:COD, NULLIF(:LG, ''), :ATE) RETURNING_VALUES :LINHA;
                ESTOQUE = ESTOQUE + LINHA;
                MAIS = FALSE;
                IF (TEMGRADE AND NOT GFIM AND GP = COD) THEN
                BEGIN
                    LG = GG;
                    MAIS = TRUE;
                    FETCH CG INTO :GP, :GG;
                    IF (ROW_COUNT = 0) THEN GFIM = TRUE;
                END
            END
        END
        ESTOQUE = COALESCE(ESTOQUE, 0);
        SUSPEND;
    END
    CLOSE CS;
    CLOSE CP;
    CLOSE CV;
    CLOSE CG;
    CLOSE CK;
END^

/* PC_ESTOQUES_DATA: every product with its stock at the end of day DT (movements and sales up to
   that day). CUSTO_C is the wholesale unit cost, the retail cost when it is not set; GRUPO the
   product group code; MD5 is null (the rows carry no digest).
   ESTOQUE comes from PC_ESTOQUES_SALDO, read alongside the products in code order. */
CREATE OR ALTER PROCEDURE PC_ESTOQUES_DATA (
    DT DATE)
RETURNS (
    COD VARCHAR(8),
    BARRAS VARCHAR(14),
    REFERENCIA VARCHAR(20),
    APLICACAO VARCHAR(100),
    MARCA VARCHAR(20),
    CURVA CHAR(1),
    UND VARCHAR(2),
    ESTOQUE NUMERIC(18,3),
    DESCRICAO VARCHAR(60),
    CUSTO_C NUMERIC(18,3),
    PRECO NUMERIC(18,3),
    GRUPO VARCHAR(20),
    ESTOQUEMIN NUMERIC(18,2),
    ESTOQUEIDEAL NUMERIC(18,2),
    MD5 VARCHAR(32))
AS
DECLARE VARIABLE ATE TIMESTAMP;
DECLARE VARIABLE EC VARCHAR(8);
DECLARE VARIABLE EE NUMERIC(18,3);
DECLARE VARIABLE EFIM BOOLEAN = FALSE;
DECLARE CE CURSOR FOR (SELECT E.COD, E.ESTOQUE FROM PC_ESTOQUES_SALDO(:ATE) E);
BEGIN
    IF (DT IS NULL) THEN DT = CURRENT_DATE;
    ATE = CAST(DT + 1 AS TIMESTAMP);
    MD5 = NULL;
    OPEN CE;
    FETCH CE INTO :EC, :EE;
    IF (ROW_COUNT = 0) THEN EFIM = TRUE;
    FOR SELECT P.COD, P.BARRAS, P.REFERENCIA, P.APLICACAO, P.MARCA, P.CURVA, P.UND, P.DESCRICAO,
               COALESCE(P.CUSTO_C, P.CUSTO), P.PRECO, P.GRUPO, P.ESTOQUEMIN, P.ESTOQUEIDEAL
          FROM TBPRODUTOS P
         ORDER BY P.COD
          INTO :COD, :BARRAS, :REFERENCIA, :APLICACAO, :MARCA, :CURVA, :UND, :DESCRICAO,
               :CUSTO_C, :PRECO, :GRUPO, :ESTOQUEMIN, :ESTOQUEIDEAL
    DO
    BEGIN
        WHILE (NOT EFIM AND EC < COD) DO
        BEGIN
            FETCH CE INTO :EC, :EE;
            IF (ROW_COUNT = 0) THEN EFIM = TRUE;
        END
        ESTOQUE = CASE WHEN NOT EFIM AND EC = COD THEN EE END;
        ESTOQUE = COALESCE(ESTOQUE, 0);
        SUSPEND;
    END
    CLOSE CE;
END^

/* PC_PAF_MERCADORIAS: the product table of the fiscal report: active products that are sold
   (not raw material, consumption item or fixed asset) with current stock. GTIM: barcode, the code
   when there is none; IAT: T truncation / A rounding (product setting, A by default); ST: S service,
   F substitution (060), I exempt (040), N not taxed (041), T taxed; ALICOTA: ISSQN rate of a service,
   ICMS rate of a taxed product, 0 otherwise; IPPT: P own production, T third party; ECF: serial number
   of the first fiscal printer; MD5: '0' (the row carries no digest, so it is not flagged altered).
   ESTOQUE is the current stock from PC_ESTOQUES_SALDO, read alongside the products in code order. */
CREATE OR ALTER PROCEDURE PC_PAF_MERCADORIAS
RETURNS (
    ID INTEGER,
    COD VARCHAR(8),
    GTIM VARCHAR(14),
    UND VARCHAR(2),
    ESTOQUE NUMERIC(18,2),
    DESCRICAO VARCHAR(60),
    PRECO NUMERIC(18,2),
    IAT CHAR(1),
    ST VARCHAR(4),
    IPPT CHAR(1),
    SERVICO CHAR(1),
    ALICOTA NUMERIC(18,2),
    ECF VARCHAR(20),
    MD5 CHAR(1))
AS
DECLARE VARIABLE SIT VARCHAR(3);
DECLARE VARIABLE TRUNCA CHAR(1);
DECLARE VARIABLE PRODUCAO CHAR(1);
DECLARE VARIABLE ICMS NUMERIC(18,3);
DECLARE VARIABLE ISSQN NUMERIC(18,2);
DECLARE VARIABLE E NUMERIC(18,3);
DECLARE VARIABLE ATE TIMESTAMP;
DECLARE VARIABLE EC VARCHAR(8);
DECLARE VARIABLE EE NUMERIC(18,3);
DECLARE VARIABLE EFIM BOOLEAN = FALSE;
DECLARE CE CURSOR FOR (SELECT E.COD, E.ESTOQUE FROM PC_ESTOQUES_SALDO(:ATE) E);
BEGIN
    ATE = TIMESTAMP '9999-12-31 23:59:59';
    OPEN CE;
    FETCH CE INTO :EC, :EE;
    IF (ROW_COUNT = 0) THEN EFIM = TRUE;
    ECF = NULL;
    SELECT FIRST 1 ECF_NFAB FROM TB_SPED_ECF ORDER BY ID INTO :ECF;
    MD5 = '0';
    ID = 0;
    FOR SELECT P.COD, COALESCE(NULLIF(TRIM(P.BARRAS), ''), P.COD), P.UND,
               SUBSTRING(P.DESCRICAO FROM 1 FOR 60), P.PRECO,
               P.SIT_TRIBUTARIA, P.TRUNCA_ARREDONDA, P.PRODUCAO, COALESCE(P.SERVICO, 'N'),
               COALESCE(P.ICMS, 0), COALESCE(P.ISSQN, 0)
          FROM TBPRODUTOS P
         WHERE COALESCE(P.ATIVO, 'S') <> 'N'
           AND COALESCE(P.MATPRIMA, 'N') <> 'S'
           AND COALESCE(P.ITEMCONSUMO, 'N') <> 'S'
           AND COALESCE(P.IMOBILIZADO, 'N') <> 'S'
         ORDER BY P.COD
          INTO :COD, :GTIM, :UND, :DESCRICAO, :PRECO, :SIT, :TRUNCA, :PRODUCAO, :SERVICO,
               :ICMS, :ISSQN
    DO
    BEGIN
        ID = ID + 1;
        IAT = CASE WHEN TRUNCA = 'T' THEN 'T' ELSE 'A' END;
        IPPT = CASE WHEN PRODUCAO = 'S' THEN 'P' ELSE 'T' END;
        IF (SERVICO = 'S') THEN
        BEGIN
            ST = 'S';
            ALICOTA = ISSQN;
        END
        ELSE
        BEGIN
            ST = CASE TRIM(COALESCE(SIT, ''))
                   WHEN '060' THEN 'F'
                   WHEN '040' THEN 'I'
                   WHEN '041' THEN 'N'
                   ELSE 'T' END;
            ALICOTA = CASE WHEN ST = 'T' THEN ICMS ELSE 0 END;
        END
        WHILE (NOT EFIM AND EC < COD) DO
        BEGIN
            FETCH CE INTO :EC, :EE;
            IF (ROW_COUNT = 0) THEN EFIM = TRUE;
        END
        E = CASE WHEN NOT EFIM AND EC = COD THEN EE END;
        ESTOQUE = COALESCE(E, 0);
        SUSPEND;
    END
    CLOSE CE;
END^

/* The balance of a database made before it, filled once; the lines marked since the last time
   the schema was applied, rebuilt. */
EXECUTE BLOCK
AS
BEGIN
    EXECUTE PROCEDURE PC_ESTSALDO_ENCHER;
    EXECUTE PROCEDURE PC_ESTSALDO_REFAZER;
END^

SET TERM ; ^
