-- Joins: equal keys multiply, NULL keys never match, a repeated column name gets "_1".
create table a (id integer, name char(10));
create table b (id integer, v char(10));
insert into a values (1, 'a1');
insert into a values (1, 'a2');
insert into a values (NULL, 'anull');
insert into a values (2, 'a3');
insert into b values (1, 'b1');
insert into b values (1, 'b2');
insert into b values (1, 'b3');
insert into b values (NULL, 'bnull');
insert into b values (3, 'b4');
select * from a, b where a.id = b.id order by name, v;
select a.name, b.v from a inner join b on a.id = b.id and b.v <> 'b2' order by name, v;
select name, v from a left join b on a.id = b.id order by name, v;
select name, v from a right outer join b on a.id = b.id order by v, name;
select name, v from a full join b on a.id = b.id order by name, v;
select count(*) as n from a cross join b;
select x.name, y.v from a x join b y using (id) where x.name = 'a1' order by v;
select name, v from a natural join b order by name, v;
select * from a, b where a.id = 3;
-- run
select * from a join b on a.id > b.id;
-- run
select * from a X, b x;
