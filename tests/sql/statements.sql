-- Each statement kind on a small table: CREATE, INSERT, SELECT, UPDATE, DELETE, indexes, ALTER, DROP.
create table game (id autoinc, titel char(30) not null, system char(12), rating float, added date, flag boolean, primary key (id));
insert into game (titel, system, rating, added, flag) values ('Zork', 'PC', 2.5, '2007-03-09', false);
insert into game (titel, system, rating, added, flag) values ('Sonic', 'Sega', 3, '2006-12-24', true);
insert into game (titel, system, rating, added, flag) values ('Columns', 'Sega', 0.1, '2005-01-31', false);
insert into game (titel, system, rating, added, flag) values ('Tab	and \ slash', 'PC', NULL, NULL, NULL);
select * from game order by titel;
select titel, system from game where system = 'Sega' order by titel desc;
update game set flag = true where flag = false;
select titel, flag from game order by id;
update game set rating = rating * 2 where system = 'Sega';
select titel, rating from game where system = 'Sega' order by titel;
delete from game where system = 'PC';
select id, titel from game order by id;
create index bytitel on game (titel desc);
drop index game.bytitel;
alter table game add (notes char(20));
update game set notes = 'checked';
select titel, notes from game order by titel;
alter table game drop (notes, nothere);
select * from game order by titel;
alter table game modify (titel char(40));
.schema game
create table copy (titel char(40), rating float);
insert into copy (titel, rating) select titel, rating from game where rating > 1;
insert into copy select upper(titel), rating + 1 from game;
select * from copy order by titel;
select titel, rating * 10 as r into best from copy where rating > 5;
select * from best order by r;
select titel from game where id = lastautoinc(game) - 1;
drop table game;
-- run
select * from game;
