// The query object's own behaviour: statement text and parameters, the parameter source link,
// and a refusal to open or execute without a database to run on.
#include <gtest/gtest.h>

#include "engine/ZovuDevir.h"

namespace {

TEST(EasyQuery, TextChangesCloseAndReReadParameters) {
  TEasyQuery q;
  q.SQL().Add("Select * from cheat where id = :id");
  ASSERT_EQ(q.Params().Count(), 1);
  q.ParamByName("ID").SetAsInteger(7);
  q.SetSQLText("Select * from cheat where id = :id and titel = :t");
  ASSERT_EQ(q.Params().Count(), 2);
  EXPECT_EQ(q.ParamByName("id").AsInteger(), 7);  // same-named values stay
  EXPECT_EQ(q.SQLText(), "Select * from cheat where id = :id and titel = :t\r\n");
  q.SetParamCheck(false);
  q.SetSQLText("Select :other");
  EXPECT_EQ(q.Params().Count(), 2);  // without ParamCheck the list stays
  EXPECT_FALSE(q.RequestLive());
  EXPECT_FALSE(q.Active());
  EXPECT_THROW(q.Open(), EEngineError);
  EXPECT_FALSE(q.Active());
  EXPECT_THROW(q.ExecSQL(), EEngineError);
}

TEST(EasyQuery, CircularParameterSourceIsRefused) {
  TEasyQuery a, b;
  TDataSource sa(&a), sb(&b);
  b.SetDataSource(&sa);
  try {
    a.SetDataSource(&sb);
    FAIL();
  } catch (const ETblException& e) {
    EXPECT_EQ(e.NativeError(), 1056);
    EXPECT_EQ(e.Message(), "Circular datalinks are not allowed");
  }
  EXPECT_EQ(a.DataSource(), nullptr);
  EXPECT_EQ(b.DataSource(), &sa);
}

}  // namespace
