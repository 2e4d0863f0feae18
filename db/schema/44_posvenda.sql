-- The customer's installments of a cancelled sale: the register leaves them for
-- the back office to settle (they no longer stand for a debt of the customer).
CREATE TABLE TBPARCELAS_VENDA_CANCELADA (
    PARCELA CHAR(8) NOT NULL,
    VENDA VARCHAR(20),
    DATA DATE,
    HORA TIME,
    CONSTRAINT PK_TBPARCELAS_VENDA_CANCELADA PRIMARY KEY (PARCELA)
);
