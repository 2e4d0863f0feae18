-- Readers of the SPED fiscal file of a period, shaped for its blocks so that a month of sales on a
-- large catalogue is read in few passes. They give the same rows as the general procedures they
-- stand beside (30_procedures.sql, 31_fiscal_procedures.sql, 62_saldo_estoque.sql).

SET TERM ^ ;

/* PC_SPED_PRODUTOS: the rows (COD, DESCRICAO, BARRAS, UNIDADE) of PC_SPED_PRODUTOS_MES(DI, DF), in
   the same order: the distinct products of the valid sale items dated from DI to DF. The items of
   the cancelled sales, pre-sales and DAVs are taken back from the count through the indexes of
   those few headers (IX_TBVENDAS_CANCELADA, 62_saldo_estoque.sql). */
CREATE OR ALTER PROCEDURE PC_SPED_PRODUTOS (
    DI DATE,
    DF DATE)
RETURNS (
    COD VARCHAR(8),
    DESCRICAO VARCHAR(100),
    BARRAS VARCHAR(14),
    UNIDADE VARCHAR(15))
AS
DECLARE VARIABLE PROD VARCHAR(14);
BEGIN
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
        SELECT P.COD, P.DESCRICAO, P.BARRAS, P.UND
          FROM TBPRODUTOS P
         WHERE P.COD = :PROD
          INTO :COD, :DESCRICAO, :BARRAS, :UNIDADE;
        IF (COD IS NOT NULL) THEN SUSPEND;
    END
END^

/* PC_SPED_INVENTARIO: the products with stock above zero at the end of day DT (null = today), in
   code order, with unit abbreviation and unit cost (wholesale cost, the retail cost when it is not
   set): the rows of PC_ESTOQUES_DATA(DT) with ESTOQUE > 0. The stock comes from
   PC_ESTOQUES_SALDO, and only the products it finds in stock are read again for their unit and
   cost, instead of the whole catalogue alongside it. */
CREATE OR ALTER PROCEDURE PC_SPED_INVENTARIO (
    DT DATE)
RETURNS (
    COD VARCHAR(8),
    UND VARCHAR(2),
    ESTOQUE NUMERIC(18,3),
    CUSTO_C NUMERIC(18,3))
AS
DECLARE VARIABLE ATE TIMESTAMP;
BEGIN
    IF (DT IS NULL) THEN DT = CURRENT_DATE;
    ATE = CAST(DT + 1 AS TIMESTAMP);
    FOR SELECT E.COD, E.ESTOQUE
          FROM PC_ESTOQUES_SALDO(:ATE) E
         WHERE E.ESTOQUE > 0
          INTO :COD, :ESTOQUE
    DO
    BEGIN
        UND = NULL;
        CUSTO_C = NULL;
        SELECT P.UND, COALESCE(P.CUSTO_C, P.CUSTO)
          FROM TBPRODUTOS P
         WHERE P.COD = :COD
          INTO :UND, :CUSTO_C;
        SUSPEND;
    END
END^

SET TERM ; ^
