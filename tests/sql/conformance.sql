-- Cases where the dialect's own rules decide, each with its smallest reproducer.
-- IN and NOT IN over a sub-query look the value up like a Locate: a NULL key finds nothing
-- (so NOT IN keeps it), and a NULL in the sub-query matches no key.
create table a (x integer);
create table b (y integer);
insert into a values (1);
insert into a values (NULL);
insert into b values (1);
insert into b values (NULL);
select x from a where x in (select y from b);
select x from a where x not in (select y from b);
-- ORDER BY a name of the select list, on one table as over a join.
select x as k from a order by k;
select x as k from a order by k desc;
select x as k from a, b where x = y order by k;
-- An explicit identifier is the record's when no record has it; the last identifier follows.
create table ids (id autoinc, s char(5));
insert into ids (s) values ('one');
insert into ids (id, s) values (10, 'ten');
insert into ids (s) values ('next');
insert into ids (id, s) values (NULL, 'auto');
update ids set id = 20 where s = 'ten';
insert into ids (s) values ('last');
insert into ids (id, s) select id + 100, s from ids where id < 3;
select id, s from ids order by id;
-- run
insert into ids (id, s) values (1, 'dup');
-- run
insert into ids (id, s) select id, s from ids where id = 1;
-- run
update ids set id = 11 where s = 'next';
-- run
update ids set id = id where s = 'one';
-- run
select id, s from ids order by id;
-- run
select * from nosuch;
-- run
;
