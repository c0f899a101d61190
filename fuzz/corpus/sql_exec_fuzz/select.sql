-- Computed columns, grouping, DISTINCT, ORDER BY and TOP over a materialised result.
create table t (name char(10), kind char(5), n integer);
create table empty (name char(10), n integer);
insert into t values ('one', 'x', 1);
insert into t values ('two', 'y', 2);
insert into t values ('three', 'x', 3);
insert into t values ('four', 'y', 4);
insert into t values ('five', 'x', 5);
insert into t values ('six', NULL, 6);
insert into t values ('seven', 'x', 7);
select top 3, 2 name, n from t order by n;
select top 3, 2 upper(name) as u from t order by u;
select top 2 name from t order by name;
select distinct kind from t;
select distinct kind as k from t order by k desc;
select kind, count(*) as c, sum(n) as s, min(name) as lo, max(n) as hi, avg(n) as av from t group by kind;
select kind, count(*) as c from t group by kind having count(*) > 1 order by c;
select kind, sum(n) as s from t group by kind having s > 6 and kind <> 'z';
select count(*) as c, sum(n) as s from t where n > 100;
select count(*) as c from empty;
select name, count(*) as c from empty group by name;
select n * 10 - 1 as m, name || '!' as shout from t where n between 2 and 3 order by m;
select name from t order by kind, name;
-- run
select name, count(*) from t;
-- run
select name from t order by missing;
-- run
select count(*) as c from t group by nothere;
