-- Selectable and executable procedures of the fiscal reports and files (stock at a date,
-- product table, documents and items of a period, customers and products of a period,
-- products sold per fiscal printer and day). They build on 30_procedures.sql.

SET TERM ^ ;

/* PC_ESTOQUES_ATE: every product, in code order, with its stock before ATE (null = now), counted
   exactly as PC_EST_PRODUTO counts it. Calling PC_EST_PRODUTO once per product costs a nested chain
   of procedure calls and index probes per product; here each stock line (a product's own line, grade
   item '', or one grade item of a grade product) takes the latest movement of the line (highest ID)
   from one grouped pass over the movements and subtracts its valid items sold since that movement
   from one grouped pass over the sale items, both read in product and grade item order next to the
   products and their grade items. The sale items are read without a probe of their sale header each:
   the items of the cancelled sales, pre-sales and DAVs (a few headers) come into the same pass with
   their quantity negated, so they cancel out. Kits and kit components (a few in a catalogue) still go
   through PC_EST_PRODUTO. */
CREATE OR ALTER PROCEDURE PC_ESTOQUES_ATE (
    ATE TIMESTAMP)
RETURNS (
    COD VARCHAR(8),
    ESTOQUE NUMERIC(18,3))
AS
DECLARE VARIABLE ESPECIAL BOOLEAN;
DECLARE VARIABLE TEMGRADE BOOLEAN;
DECLARE VARIABLE MP VARCHAR(8);
DECLARE VARIABLE MG VARCHAR(8);
DECLARE VARIABLE MBASE NUMERIC(18,3);
DECLARE VARIABLE MDESDE TIMESTAMP;
DECLARE VARIABLE MFIM BOOLEAN = FALSE;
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
/* the valid items sold before ATE, per line and moment (the moment is compared with the line's
   latest movement in the loop; it also bounds the date); the items of an invalid header count
   negated */
DECLARE CV CURSOR FOR (
    SELECT I.PRODUTO, I.G, I.QUANDO, SUM(I.Q) AS Q
      FROM (SELECT D.PRODUTO, COALESCE(D.CODGRADE, '') AS G,
                   D.DATA + COALESCE(D.HORA, TIME '00:00:00') AS QUANDO, D.QUANTIDADE AS Q
              FROM TBVENDASDET D
             WHERE D.DATA <= CAST(:ATE AS DATE)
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
               AND D.DATA <= CAST(:ATE AS DATE)
               AND D.DATA + COALESCE(D.HORA, TIME '00:00:00') < :ATE
               AND COALESCE(D.CANCELADA, 'N') <> 'S'
               AND COALESCE(D.DAV_CANCELADO, 'N') <> 'S'
               AND COALESCE(D.TIPO_DOC, 'V') = 'V'
            /* the few invalid headers first, then their items; never a header probe per item */
            PLAN JOIN (V NATURAL, D INDEX (IX_TBVENDASDET_VENDA))) I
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
    OPEN CM;
    FETCH CM INTO :MP, :MG, :MBASE, :MDESDE;
    IF (ROW_COUNT = 0) THEN MFIM = TRUE;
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
                WHILE (NOT VFIM AND VP = COD AND VG < LG) DO
                BEGIN
                    FETCH CV INTO :VP, :VG, :VQUANDO, :VQ;
                    IF (ROW_COUNT = 0) THEN VFIM = TRUE;
                END
                LINHA = 0;
                DESDE = TIMESTAMP '1900-01-01 00:00:00';
                IF (NOT MFIM AND MP = COD AND MG = LG) THEN
                BEGIN
                    LINHA = MBASE;
                    DESDE = MDESDE;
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
    CLOSE CV;
    CLOSE CG;
    CLOSE CK;
END^

/* PC_ESTOQUES_DATA_PROD: puts the product PROD with its stock at the end of day DT into the
   partial stock list TB_PAT_EST_PARCIAL (replacing its earlier row, if any). */
CREATE OR ALTER PROCEDURE PC_ESTOQUES_DATA_PROD (
    PROD VARCHAR(14),
    DT DATE)
AS
DECLARE VARIABLE COD VARCHAR(8);
DECLARE VARIABLE BARRAS VARCHAR(14);
DECLARE VARIABLE UND CHAR(2);
DECLARE VARIABLE DESCRICAO VARCHAR(60);
DECLARE VARIABLE PRECO NUMERIC(18,2);
DECLARE VARIABLE E NUMERIC(18,3);
BEGIN
    IF (DT IS NULL) THEN DT = CURRENT_DATE;
    COD = NULL;
    SELECT P.COD, P.BARRAS, P.UND, SUBSTRING(P.DESCRICAO FROM 1 FOR 60), P.PRECO
      FROM TBPRODUTOS P
     WHERE P.COD = TRIM(:PROD)
      INTO :COD, :BARRAS, :UND, :DESCRICAO, :PRECO;
    IF (COD IS NULL) THEN EXIT;
    EXECUTE PROCEDURE PC_EST_PRODUTO(:COD, CAST(:DT + 1 AS TIMESTAMP)) RETURNING_VALUES :E;
    DELETE FROM TB_PAT_EST_PARCIAL WHERE PRODUTO = :COD;
    INSERT INTO TB_PAT_EST_PARCIAL (PRODUTO, BARRAS, UND, ESTOQUE, DESCRICAO, PRECO, DATA)
    VALUES (:COD, :BARRAS, :UND, COALESCE(:E, 0), :DESCRICAO, :PRECO, :DT);
END^

/* PC_VENDAS_PAF: every column of the TBVENDAS rows (sales, pre-sales and DAVs) dated from DI to DF. */
CREATE OR ALTER PROCEDURE PC_VENDAS_PAF (
    DI DATE,
    DF DATE)
RETURNS (
    COD CHAR(8),
    DATA DATE,
    HORA TIME,
    CLIENTE CHAR(8),
    VENDEDOR CHAR(8),
    TIPO VARCHAR(15),
    VENCIMENTO DATE,
    VALORBRUTO NUMERIC(18,3),
    DESCONTO NUMERIC(18,3),
    COMISSAO NUMERIC(18,3),
    ENTRADA NUMERIC(18,3),
    VALORLIQUIDO NUMERIC(18,3),
    CANCELADA CHAR(1),
    COMISSAOPAGA CHAR(1),
    CONTACORRENTE CHAR(1),
    VENCIDA CHAR(1),
    CUPON VARCHAR(12),
    CAIXA VARCHAR(8),
    NOME VARCHAR(50),
    EMPRESA VARCHAR(8),
    DT VARCHAR(1),
    SERVIDOR VARCHAR(1),
    DT_CANCELA DATE,
    HR_CANCELA TIME,
    DAV_NUM VARCHAR(10),
    DAV_STATUS VARCHAR(1),
    DAV_ECF_MODELO VARCHAR(20),
    DAV_ECF_MARCA VARCHAR(10),
    DAV_ECF_COO VARCHAR(10),
    DAV_TIPO VARCHAR(10),
    DOC_TIPO CHAR(1),
    DAV_IMPRESSO CHAR(1),
    DOC VARCHAR(15),
    TIPOPESSOA CHAR(1),
    NUM_CCF INTEGER,
    ECF VARCHAR(20),
    COO VARCHAR(8),
    MODELO VARCHAR(2),
    MESCLADO CHAR(1),
    MD5 VARCHAR(32),
    ULT_ATLZ TIMESTAMP,
    ULT_ATLZ_LOC TIMESTAMP,
    MD5VENDA VARCHAR(32),
    CCF VARCHAR(10),
    CHAVE_DOC VARCHAR(44),
    XML BLOB,
    XML_PATH VARCHAR(256),
    NUMDOC VARCHAR(10),
    XML_CANCEL BLOB,
    XML_C_PATH VARCHAR(256),
    CONTINGENCIA VARCHAR(1),
    ECFCX INTEGER,
    CHAVE_CANCEL VARCHAR(44))
AS
BEGIN
    FOR SELECT T.COD, T.DATA, T.HORA, T.CLIENTE, T.VENDEDOR, T.TIPO, T.VENCIMENTO, T.VALORBRUTO,
               T.DESCONTO, T.COMISSAO, T.ENTRADA, T.VALORLIQUIDO, T.CANCELADA, T.COMISSAOPAGA,
               T.CONTACORRENTE, T.VENCIDA, T.CUPON, T.CAIXA, T.NOME, T.EMPRESA, T.DT, T.SERVIDOR,
               T.DT_CANCELA, T.HR_CANCELA, T.DAV_NUM, T.DAV_STATUS, T.DAV_ECF_MODELO,
               T.DAV_ECF_MARCA, T.DAV_ECF_COO, T.DAV_TIPO, T.DOC_TIPO, T.DAV_IMPRESSO, T.DOC,
               T.TIPOPESSOA, T.NUM_CCF, T.ECF, T.COO, T.MODELO, T.MESCLADO, T.MD5, T.ULT_ATLZ,
               T.ULT_ATLZ_LOC, T.MD5VENDA, T.CCF, T.CHAVE_DOC, T.XML, T.XML_PATH, T.NUMDOC,
               T.XML_CANCEL, T.XML_C_PATH, T.CONTINGENCIA, T.ECFCX, T.CHAVE_CANCEL
          FROM TBVENDAS T
         WHERE T.DATA BETWEEN :DI AND :DF
         ORDER BY T.DATA, T.COD
          INTO :COD, :DATA, :HORA, :CLIENTE, :VENDEDOR, :TIPO, :VENCIMENTO, :VALORBRUTO, :DESCONTO,
               :COMISSAO, :ENTRADA, :VALORLIQUIDO, :CANCELADA, :COMISSAOPAGA, :CONTACORRENTE,
               :VENCIDA, :CUPON, :CAIXA, :NOME, :EMPRESA, :DT, :SERVIDOR, :DT_CANCELA, :HR_CANCELA,
               :DAV_NUM, :DAV_STATUS, :DAV_ECF_MODELO, :DAV_ECF_MARCA, :DAV_ECF_COO, :DAV_TIPO,
               :DOC_TIPO, :DAV_IMPRESSO, :DOC, :TIPOPESSOA, :NUM_CCF, :ECF, :COO, :MODELO,
               :MESCLADO, :MD5, :ULT_ATLZ, :ULT_ATLZ_LOC, :MD5VENDA, :CCF, :CHAVE_DOC, :XML,
               :XML_PATH, :NUMDOC, :XML_CANCEL, :XML_C_PATH, :CONTINGENCIA, :ECFCX, :CHAVE_CANCEL
    DO SUSPEND;
END^

/* PC_VENDASDET_PAF: every column (ID included) of the items of the document CODDOC, in item order. */
CREATE OR ALTER PROCEDURE PC_VENDASDET_PAF (
    CODDOC VARCHAR(8))
RETURNS (
    COD CHAR(8),
    VENDA CHAR(8),
    PRODUTO CHAR(14),
    DATA DATE,
    PRECO NUMERIC(18,3),
    LIQUIDO NUMERIC(18,3),
    QUANTIDADE NUMERIC(18,3),
    TOTALBRUTO NUMERIC(18,3),
    DESCONTO NUMERIC(18,3),
    TOTAL NUMERIC(18,3),
    CANCELADA CHAR(1),
    ITEN INTEGER,
    ALICOTA NUMERIC(18,3),
    CALCELADO CHAR(1),
    SITUACAO VARCHAR(1),
    ALIC VARCHAR(10),
    UND VARCHAR(2),
    ID INTEGER,
    PROMOCAO CHAR(1),
    HORA TIME,
    EMPRESA VARCHAR(8),
    ATACADO CHAR(1),
    SERVIDOR VARCHAR(1),
    CUSTO NUMERIC(18,3),
    DAV_ST CHAR(1),
    TIPO_DOC CHAR(1),
    VALOR_ALICOTA NUMERIC(18,2),
    CX VARCHAR(1),
    DAV_CANCELADO CHAR(1),
    ULT_ATLZ TIMESTAMP,
    ULT_ATLZ_LOC TIMESTAMP,
    MESCLADO CHAR(1),
    MD5 VARCHAR(32),
    CODGRADE VARCHAR(8))
AS
BEGIN
    FOR SELECT T.COD, T.VENDA, T.PRODUTO, T.DATA, T.PRECO, T.LIQUIDO, T.QUANTIDADE, T.TOTALBRUTO,
               T.DESCONTO, T.TOTAL, T.CANCELADA, T.ITEN, T.ALICOTA, T.CALCELADO, T.SITUACAO, T.ALIC,
               T.UND, T.ID, T.PROMOCAO, T.HORA, T.EMPRESA, T.ATACADO, T.SERVIDOR, T.CUSTO, T.DAV_ST,
               T.TIPO_DOC, T.VALOR_ALICOTA, T.CX, T.DAV_CANCELADO, T.ULT_ATLZ, T.ULT_ATLZ_LOC,
               T.MESCLADO, T.MD5, T.CODGRADE
          FROM TBVENDASDET T
         WHERE T.VENDA = :CODDOC
         ORDER BY T.ITEN, T.ID
          INTO :COD, :VENDA, :PRODUTO, :DATA, :PRECO, :LIQUIDO, :QUANTIDADE, :TOTALBRUTO, :DESCONTO,
               :TOTAL, :CANCELADA, :ITEN, :ALICOTA, :CALCELADO, :SITUACAO, :ALIC, :UND, :ID,
               :PROMOCAO, :HORA, :EMPRESA, :ATACADO, :SERVIDOR, :CUSTO, :DAV_ST, :TIPO_DOC,
               :VALOR_ALICOTA, :CX, :DAV_CANCELADO, :ULT_ATLZ, :ULT_ATLZ_LOC, :MESCLADO, :MD5,
               :CODGRADE
    DO SUSPEND;
END^
/* pc_sped_clientes_mes: the identified customers (not the walk-in 00000001) of the valid sales and
   of the notes (models 55 and 02) dated from DI to DF. NUM is empty (the registration keeps the
   number inside ENDERECO); TIPO is the customer kind. */
CREATE OR ALTER PROCEDURE PC_SPED_CLIENTES_MES (
    DI DATE,
    DF DATE)
RETURNS (
    COD VARCHAR(10),
    NOME VARCHAR(80),
    CPF VARCHAR(15),
    RG VARCHAR(15),
    ENDERECO VARCHAR(100),
    NUM VARCHAR(4),
    COMPLEMENTO VARCHAR(100),
    BAIRRO VARCHAR(30),
    TIPO VARCHAR(15),
    CNPJ VARCHAR(15),
    IE VARCHAR(15))
AS
DECLARE VARIABLE CLI VARCHAR(8);
BEGIN
    NUM = NULL;
    FOR SELECT V.CLIENTE
          FROM TBVENDAS V
         WHERE V.DATA BETWEEN :DI AND :DF
           AND COALESCE(V.CANCELADA, 'N') <> 'S'
           AND COALESCE(V.DOC_TIPO, 'V') = 'V'
           AND V.CLIENTE IS NOT NULL
           AND V.CLIENTE <> '00000001'
        UNION
        SELECT N.CLIENTE
          FROM TBNFE N
         WHERE N.DATAEMISSAO BETWEEN :DI AND :DF
           AND TRIM(N.MODELO) IN ('55', '02')
           AND N.CLIENTE IS NOT NULL
           AND N.CLIENTE <> '00000001'
          INTO :CLI
    DO
    BEGIN
        COD = NULL;
        SELECT C.COD, C.NOME, C.CPF, C.RG, C.ENDERECO, C.COMPLEMENTO, C.BAIRRO,
               SUBSTRING(C.TIPO FROM 1 FOR 15), C.CNPJ, C.IE
          FROM TBCLIENTES C
         WHERE C.COD = :CLI
          INTO :COD, :NOME, :CPF, :RG, :ENDERECO, :COMPLEMENTO, :BAIRRO, :TIPO, :CNPJ, :IE;
        IF (COD IS NOT NULL) THEN SUSPEND;
    END
END^

/* PC_SPED_PRODUTOS_MES: the distinct products of the valid sale items dated from DI to DF, with
   description, barcode, unit abbreviation (UND) and ICMS rate. */
CREATE OR ALTER PROCEDURE PC_SPED_PRODUTOS_MES (
    DI DATE,
    DF DATE)
RETURNS (
    COD VARCHAR(8),
    DESCRICAO VARCHAR(100),
    BARRAS VARCHAR(14),
    UNIDADE VARCHAR(15),
    ICMS NUMERIC(18,2))
AS
DECLARE VARIABLE PROD VARCHAR(14);
BEGIN
    /* a product with at least one valid item: its items of the period counted, less those of the
       cancelled sales, pre-sales and DAVs (a few headers, found by their indexes), instead of a
       header probe per item */
    FOR SELECT I.PROD
          FROM (SELECT TRIM(D.PRODUTO) AS PROD, 1 AS N
                  FROM TBVENDASDET D
                 WHERE D.DATA BETWEEN :DI AND :DF
                   AND COALESCE(D.CANCELADA, 'N') <> 'S'
                   AND COALESCE(D.DAV_CANCELADO, 'N') <> 'S'
                   AND COALESCE(D.TIPO_DOC, 'V') = 'V'
                UNION ALL
                SELECT TRIM(D.PRODUTO), -1
                  FROM TBVENDAS V
                  JOIN TBVENDASDET D ON D.VENDA = V.COD
                 WHERE (V.CANCELADA = 'S' OR V.DOC_TIPO IN ('P', 'D'))
                   AND D.DATA BETWEEN :DI AND :DF
                   AND COALESCE(D.CANCELADA, 'N') <> 'S'
                   AND COALESCE(D.DAV_CANCELADO, 'N') <> 'S'
                   AND COALESCE(D.TIPO_DOC, 'V') = 'V'
                PLAN JOIN (V INDEX (IX_TBVENDAS_CANCELADA, IX_TBVENDAS_DOCTIPO_STATUS, IX_TBVENDAS_DOCTIPO_STATUS),
                           D INDEX (IX_TBVENDASDET_VENDA))) I
         GROUP BY 1
        HAVING SUM(I.N) > 0
          INTO :PROD
    DO
    BEGIN
        COD = NULL;
        SELECT P.COD, P.DESCRICAO, P.BARRAS, P.UND, P.ICMS
          FROM TBPRODUTOS P
         WHERE P.COD = :PROD
          INTO :COD, :DESCRICAO, :BARRAS, :UNIDADE, :ICMS;
        IF (COD IS NOT NULL) THEN SUSPEND;
    END
END^

/* PC_SPED_PRODS: code, unit abbreviation (UND) and description of one product. */
CREATE OR ALTER PROCEDURE PC_SPED_PRODS (
    PROD VARCHAR(14))
RETURNS (
    COD VARCHAR(8),
    UNIDADE VARCHAR(2),
    DESCRICAO VARCHAR(50))
AS
BEGIN
    FOR SELECT P.COD, P.UND, P.DESCRICAO
          FROM TBPRODUTOS P
         WHERE P.COD = TRIM(:PROD)
          INTO :COD, :UNIDADE, :DESCRICAO
    DO SUSPEND;
END^

/* PC_SPED_PROD_REDUCAO: per product, quantity and total of the valid sale items of day DT on the
   fiscal printer numbered CAIXA (sales whose ECF is that printer's serial number, or whose ECFCX is
   that number). */
CREATE OR ALTER PROCEDURE PC_SPED_PROD_REDUCAO (
    CAIXA INTEGER,
    DT DATE)
RETURNS (
    PRODUTO VARCHAR(8),
    QUANTIDADE NUMERIC(18,2),
    TOTAL NUMERIC(18,2))
AS
DECLARE VARIABLE SERIE VARCHAR(20);
BEGIN
    SERIE = NULL;
    SELECT FIRST 1 E.ECF_NFAB
      FROM TB_SPED_ECF E
     WHERE E.ECF_CX = LPAD(CAST(:CAIXA AS VARCHAR(3)), 3, '0')
     ORDER BY E.ID
      INTO :SERIE;
    FOR SELECT TRIM(D.PRODUTO), SUM(D.QUANTIDADE), SUM(D.TOTAL)
          FROM TBVENDAS V
          JOIN TBVENDASDET D ON D.VENDA = V.COD
         WHERE V.DATA = :DT
           AND (V.ECF = :SERIE OR V.ECFCX = :CAIXA)
           AND COALESCE(V.CANCELADA, 'N') <> 'S'
           AND COALESCE(V.DOC_TIPO, 'V') = 'V'
           AND COALESCE(D.CANCELADA, 'N') <> 'S'
           AND COALESCE(D.DAV_CANCELADO, 'N') <> 'S'
           AND COALESCE(D.TIPO_DOC, 'V') = 'V'
         GROUP BY 1
         /* the day's sales first, then their items */
         PLAN SORT (JOIN (V INDEX (IX_TBVENDAS_DATA_CAIXA), D INDEX (IX_TBVENDASDET_VENDA)))
         ORDER BY 1
          INTO :PRODUTO, :QUANTIDADE, :TOTAL
    DO SUSPEND;
END^

SET TERM ; ^
