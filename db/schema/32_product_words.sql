-- Description search served by the word index of 07_product_words.sql.

SET TERM ^ ;

/* PC_LISTA_PRODUTOS_TRECHO: the lines of PC_LISTA_PRODUTOS of every product whose description
   matches the LIKE pattern DSC, in the order of the description (then the code), for a pattern
   that contains TRECHO (3 or more characters without spaces or wildcards) as a literal piece.
   - No word contains TRECHO: no line.
   - One or two words do: their links are walked in description order (IX_TBPRODPALAVRAS_PALAVRA),
     two walks merged, so that the first lines come without reading the others.
   - More words link at most 3000 products together: those links are sorted.
   - More: the piece is common and its lines come sooner from the walk over all descriptions.
   In every case the pattern itself decides, and the stock of a line is computed only when the
   line is fetched. */
CREATE OR ALTER PROCEDURE PC_LISTA_PRODUTOS_TRECHO (
    DSC VARCHAR(200),
    TRECHO VARCHAR(200))
RETURNS (
    COD VARCHAR(8),
    BARRAS VARCHAR(14),
    REFERENCIA VARCHAR(20),
    MARCA VARCHAR(20),
    CURVA CHAR(1),
    UND VARCHAR(2),
    DESCRICAO VARCHAR(200),
    PRECO NUMERIC(18,3),
    CUSTO_C NUMERIC(18,3),
    APLICACAO VARCHAR(100),
    LOCAL VARCHAR(6),
    ESTOQUE NUMERIC(18,2),
    CODGRADE VARCHAR(8),
    MATPRIMA VARCHAR(1),
    ITEMCONSUMO VARCHAR(1),
    IMOBILIZADO VARCHAR(1))
AS
DECLARE VARIABLE PCOD CHAR(8);
DECLARE VARIABLE PDESC VARCHAR(200);
DECLARE VARIABLE W1 VARCHAR(200);
DECLARE VARIABLE W2 VARCHAR(200);
DECLARE VARIABLE P1 CHAR(8);
DECLARE VARIABLE D1 VARCHAR(200);
DECLARE VARIABLE F1 SMALLINT;
DECLARE VARIABLE P2 CHAR(8);
DECLARE VARIABLE D2 VARCHAR(200);
DECLARE VARIABLE F2 SMALLINT;
DECLARE VARIABLE N INTEGER;
DECLARE C1 CURSOR FOR (
    SELECT K.PRODUTO, K.DESCRICAO
      FROM TBPRODPALAVRAS K
     WHERE K.PALAVRA = :W1
       AND K.DESCRICAO LIKE :DSC
     ORDER BY K.PALAVRA, K.DESCRICAO, K.PRODUTO);
DECLARE C2 CURSOR FOR (
    SELECT K.PRODUTO, K.DESCRICAO
      FROM TBPRODPALAVRAS K
     WHERE K.PALAVRA = :W2
       AND K.DESCRICAO LIKE :DSC
     ORDER BY K.PALAVRA, K.DESCRICAO, K.PRODUTO);
BEGIN
    IF (DSC IS NULL OR TRECHO IS NULL OR CHAR_LENGTH(TRECHO) < 3) THEN EXIT;
    /* The words that contain the piece: none, one, two or more (the walk stops at the third). */
    N = 0;
    FOR SELECT D.PALAVRA
          FROM TBPALAVRAS D
         WHERE D.PALAVRA LIKE '%' || :TRECHO || '%'
          INTO :PDESC
    DO
    BEGIN
        IF (N = 0) THEN
        BEGIN
            N = 1;
            W1 = PDESC;
        END
        ELSE IF (N = 1 AND PDESC <> W1) THEN
        BEGIN
            N = 2;
            W2 = PDESC;
        END
        ELSE IF (N = 2 AND PDESC <> W1 AND PDESC <> W2) THEN
        BEGIN
            N = 3;
            LEAVE;
        END
    END
    IF (N = 0) THEN EXIT;
    IF (N <= 2) THEN
    BEGIN
        /* Merge of the two walks (a single walk when W2 is null); a product that has both
           words comes once. */
        OPEN C1;
        FETCH C1 INTO :P1, :D1;
        F1 = ROW_COUNT;
        OPEN C2;
        FETCH C2 INTO :P2, :D2;
        F2 = ROW_COUNT;
        WHILE (F1 = 1 OR F2 = 1) DO
        BEGIN
            IF (F2 = 0 OR (F1 = 1 AND (D1 < D2 OR (D1 = D2 AND P1 <= P2)))) THEN
            BEGIN
                PCOD = P1;
                PDESC = D1;
                IF (F2 = 1 AND D1 = D2 AND P1 = P2) THEN
                BEGIN
                    FETCH C2 INTO :P2, :D2;
                    F2 = ROW_COUNT;
                END
                FETCH C1 INTO :P1, :D1;
                F1 = ROW_COUNT;
            END
            ELSE
            BEGIN
                PCOD = P2;
                PDESC = D2;
                FETCH C2 INTO :P2, :D2;
                F2 = ROW_COUNT;
            END
            FOR SELECT L.COD, L.BARRAS, L.REFERENCIA, L.MARCA, L.CURVA, L.UND, L.DESCRICAO, L.PRECO,
                       L.CUSTO_C, L.APLICACAO, L.LOCAL, L.ESTOQUE, L.CODGRADE, L.MATPRIMA,
                       L.ITEMCONSUMO, L.IMOBILIZADO
                  FROM PC_LISTA_PRODUTOS(:PDESC) L
                 WHERE L.COD = :PCOD
                  INTO :COD, :BARRAS, :REFERENCIA, :MARCA, :CURVA, :UND, :DESCRICAO, :PRECO, :CUSTO_C,
                       :APLICACAO, :LOCAL, :ESTOQUE, :CODGRADE, :MATPRIMA, :ITEMCONSUMO, :IMOBILIZADO
            DO
                SUSPEND;
        END
        CLOSE C1;
        CLOSE C2;
        EXIT;
    END
    SELECT COUNT(*)
      FROM (SELECT FIRST 3001 K.PRODUTO
              FROM (SELECT DISTINCT D.PALAVRA
                      FROM TBPALAVRAS D
                     WHERE D.PALAVRA LIKE '%' || :TRECHO || '%') W
              JOIN TBPRODPALAVRAS K ON K.PALAVRA = W.PALAVRA)
      INTO :N;
    IF (N <= 3000) THEN
        FOR SELECT DISTINCT K.PRODUTO, K.DESCRICAO
              FROM (SELECT DISTINCT D.PALAVRA
                      FROM TBPALAVRAS D
                     WHERE D.PALAVRA LIKE '%' || :TRECHO || '%') W
              JOIN TBPRODPALAVRAS K ON K.PALAVRA = W.PALAVRA
             WHERE K.DESCRICAO LIKE :DSC
             ORDER BY K.DESCRICAO, K.PRODUTO
              INTO :PCOD, :PDESC
        DO
            FOR SELECT L.COD, L.BARRAS, L.REFERENCIA, L.MARCA, L.CURVA, L.UND, L.DESCRICAO, L.PRECO,
                       L.CUSTO_C, L.APLICACAO, L.LOCAL, L.ESTOQUE, L.CODGRADE, L.MATPRIMA,
                       L.ITEMCONSUMO, L.IMOBILIZADO
                  FROM PC_LISTA_PRODUTOS(:PDESC) L
                 WHERE L.COD = :PCOD
                  INTO :COD, :BARRAS, :REFERENCIA, :MARCA, :CURVA, :UND, :DESCRICAO, :PRECO, :CUSTO_C,
                       :APLICACAO, :LOCAL, :ESTOQUE, :CODGRADE, :MATPRIMA, :ITEMCONSUMO, :IMOBILIZADO
            DO
                SUSPEND;
    ELSE
        FOR SELECT P.COD, P.DESCRICAO
              FROM TBPRODUTOS P
             WHERE P.DESCRICAO LIKE :DSC
             ORDER BY P.DESCRICAO, P.COD
              INTO :PCOD, :PDESC
        DO
            FOR SELECT L.COD, L.BARRAS, L.REFERENCIA, L.MARCA, L.CURVA, L.UND, L.DESCRICAO, L.PRECO,
                       L.CUSTO_C, L.APLICACAO, L.LOCAL, L.ESTOQUE, L.CODGRADE, L.MATPRIMA,
                       L.ITEMCONSUMO, L.IMOBILIZADO
                  FROM PC_LISTA_PRODUTOS(:PDESC) L
                 WHERE L.COD = :PCOD
                  INTO :COD, :BARRAS, :REFERENCIA, :MARCA, :CURVA, :UND, :DESCRICAO, :PRECO, :CUSTO_C,
                       :APLICACAO, :LOCAL, :ESTOQUE, :CODGRADE, :MATPRIMA, :ITEMCONSUMO, :IMOBILIZADO
            DO
                SUSPEND;
END^

SET TERM ; ^
