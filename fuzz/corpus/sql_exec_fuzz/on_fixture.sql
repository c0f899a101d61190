select x, count(*) from a where x in (select y from b) group by x order by x;
select * from a, b where a.x = b.y and s like 'o%';
update a set s = 'upd' where x is null;
delete from b where y > 3;
select distinct upper(s) as k from a order by k;
.filter a x = 1
