// The engine's datasets, for the programs that use them: TEasyDataset (a cursor over one table
// of a database, EasyDataset.h), TZovuDevir (a dataset opened on a stored table by TableName,
// EasyTable.h) and TEasyQuery (a dataset over the result of a SQL statement, EasyQuery.h), with
// the links through which a detail follows its master and a query takes parameter values from a
// data source. Code inside the engine includes the header of the class it uses.
#pragma once

#include "engine/EasyDataset.h"
#include "engine/EasyQuery.h"
#include "engine/EasyTable.h"
