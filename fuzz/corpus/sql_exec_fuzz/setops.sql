-- Set operations and sub-queries.
create table l (x integer, s char(5));
create table r (x integer, s char(5));
insert into l values (1, 'a');
insert into l values (2, 'b');
insert into l values (2, 'b');
insert into l values (NULL, 'n');
insert into r values (2, 'b');
insert into r values (3, 'c');
insert into r values (NULL, 'n');
select x, s from l union select x, s from r;
select x from l union all select x from r;
select x, s from l intersect select x, s from r;
select x, s from l except select x, s from r;
-- IN looks the value up in the sub-query's first column the way Locate does: a NULL finds nothing.
select s from l where x in (select x from r) order by s;
select s from l where x not in (select x from r where x is not null) order by s;
select s from r where exists (select x from l where x = 2) order by s;
select s from r where x = (select max(x) from l);
