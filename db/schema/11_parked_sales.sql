-- A recorded sale is no longer a parked one: its safety copy (and the parked
-- entry it was reopened from, which carries its code since) is marked 'V' in the
-- transaction that records the sale, kept for audit and never offered again.

SET TERM ^ ;

CREATE OR ALTER TRIGGER TBVENDAS_ANDAMENTO FOR TBVENDAS
ACTIVE AFTER INSERT POSITION 10
AS
BEGIN
    UPDATE VENDASA SET CANCELADA = 'V' WHERE COD = NEW.COD AND CANCELADA = 'F';
END^

SET TERM ; ^
