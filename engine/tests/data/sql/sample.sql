CREATE TABLE "T"(
  "ID"  INTEGER,
  "NAME"  CHAR(20));

INSERT INTO "T"
  ("ID","NAME")
VALUES(7,'it''s');

COMMIT WORK;
