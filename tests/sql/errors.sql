-- Error codes and their texts; each run stops at its error.
create table e (id autoinc, a integer, s char(5));
insert into e (a, s) values (1, 'x');
select a / 0 as q from e;
-- run
create table e (a integer);
-- run
drop table nothere;
-- run
select * from e where;
-- run
selec * from e;
-- run
select nothere from e;
-- run
select * from nothere;
-- run
insert into e (a, s) values (1);
-- run
delete from e, e f where e.a = f.a;
-- run
update e set a = 2 where a in (select a from e);
-- run
select s from e;
