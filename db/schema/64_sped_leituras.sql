-- Readers of the SPED fiscal file of a period, shaped for its blocks so that a month of sales on a
-- large catalogue is read in few passes. They give the same rows as the general procedures they
-- stand beside (30_procedures.sql, 31_fiscal_procedures.sql, 62_saldo_estoque.sql).

SET TERM ^ ;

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
