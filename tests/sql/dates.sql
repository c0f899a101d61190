-- The date-format language: TOSTRING writes a date with a format, TODATE reads one.
create table d (dt date, stamp datetime);
insert into d values ('2007-03-09', '2007-03-09 14:05:07');
select tostring(dt, 'dd.mm.yyyy') as de, tostring(dt, 'yyyy/m/d') as iso, tostring(dt, 'RM YY Q DDD DW') as parts from d;
select tostring(stamp, 'hh24:nn:ss') as t24, tostring(stamp, 'h12 AMPM') as t12 from d;
select todate('05.03.07', 'DD.MM.YY') as a, todate('2007-03-09 12:30', 'YYYY-MM-DD HH24:NN') as b, todate('IX 1999 17', 'RM YYYY DD') as c from d;
select count(*) as roundtrip from d where todate(tostring(dt, 'dd-mm-yyyy'), 'dd-mm-yyyy') = dt;
select count(*) as c from d where tostring(stamp, 'yyyymmddhh24nnss') = '20070309140507';
-- The same condition on the stored table itself, and a date-time compared on it.
select stamp from d where tostring(stamp, 'yyyymmddhh24nnss') = '20070309140507';
select dt from d where stamp > '2007-03-09 14:05:06' and stamp < '2007-03-09 14:05:08';
select year(dt) as y, month(dt) as m, day(dt) as dd from d;
select count(*) as c from d where dt >= todate('01.03.2007', 'DD.MM.YYYY');
-- run
select todate('10:30 XM', 'HH:NN AMPM') as bad from d;
