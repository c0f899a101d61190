INSERT INTO t (a, b) VALUES (:s, :b);
UPDATE t SET a = a + 1 WHERE c IN (SELECT c FROM u);
DELETE FROM t WHERE d >= :d