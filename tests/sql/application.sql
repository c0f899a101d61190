-- The application's own statements on a small catalogue: the browse queries, the title filter
-- (user text as a literal with its quotes doubled), the console system filter, what's new, the
-- filter conditions and the statistics counts.
create table cheat (Titel char(100), Text memo, Devel char(60), ADate date, AponDate float, UponDate float, Flag integer, noteFlag char(3), FileFlag char(3), GraphicFlag char(3), rate integer, id autoinc);
create table konsole (Titel char(100), system char(20), Flag integer, rate integer, id autoinc);
insert into cheat (Titel, Text, Devel, ADate, AponDate, UponDate, Flag, noteFlag, FileFlag, GraphicFlag, rate) values ('Barrage', 'Hold fire', 'Dev A', '2007-01-02', 39084, NULL, 1, 'Yes', 'No', 'No', 3);
insert into cheat (Titel, Text, Devel, ADate, AponDate, UponDate, Flag, noteFlag, FileFlag, GraphicFlag, rate) values ('Age of Empires', 'MARCO', 'Dev B', '2006-05-01', 38838, 39100, 0, 'No', 'Yes', 'No', 5);
insert into cheat (Titel, Text, Devel, ADate, AponDate, UponDate, Flag, noteFlag, FileFlag, GraphicFlag, rate) values ('Baldur''s Gate', 'Shift+Ctrl', 'Dev C', '2007-03-01', 39142, NULL, 2, 'No', 'No', 'Yes', 0);
insert into cheat (Titel, Text, Devel, ADate, AponDate, UponDate, Flag, noteFlag, FileFlag, GraphicFlag, rate) values ('Caesar III', 'Ctrl+Alt+C', 'Dev D', '2005-01-01', 38353, NULL, 1, 'No', 'No', 'No', 3);
insert into konsole (Titel, system, Flag, rate) values ('Sonic', 'Sega', 1, 4);
insert into konsole (Titel, system, Flag, rate) values ('Altered Beast', 'Sega', 1, 2);
insert into konsole (Titel, system, Flag, rate) values ('Halo 3', 'XBox 360', 2, 5);
insert into konsole (Titel, system, Flag, rate) values ('Crazy Taxi', 'Dreamcast', 0, 4);
Select Titel, id from cheat order by titel;
Select Titel from cheat where Upper(titel) like Upper('%age%') order by titel;
Select Titel from cheat where Upper(titel) like Upper('%Baldur''s%') order by titel;
Select Titel from cheat where Upper(titel) like Upper('%x'' or ''a''=''a%') order by titel;
Select Titel, system from konsole where system = 'Sega' order by titel;
Select Titel, system from konsole where Upper(titel) like Upper('%a%') and system = 'Sega' order by titel;
Select Titel from cheat where AponDate >= 39083 order by titel;
Select Titel from cheat where UponDate >= 39083 order by titel;
Select Titel from cheat where Flag = 0 order by titel;
Select Titel from cheat where Flag = 1 order by titel;
Select Titel from cheat where noteFlag = 'Yes' order by titel;
Select Titel from cheat where FileFlag = 'Yes' order by titel;
Select Titel from cheat where GraphicFlag = 'Yes' order by titel;
Select Titel from cheat where rate = 3 order by titel;
Select count(*) as c from konsole;
Select count(*) as c from konsole where system = 'Sega';
Select count(*) as c from konsole where system = 'Dreamcast';
Select count(*) as c from konsole where system = 'Wii';
