// The browse views over a synthetic catalogue, measured through the main window itself, against
// the engine's own cost of the same query.
//
//   views-bench [--quick] [--scale small|full] [--runs N] [--seed N]
//
// Builds the synthetic catalogue (default small, seed 2007) in a temporary program folder, opens
// the main window offscreen on it and measures, as the median of N runs (default 7):
//  (a) a switch to each of the five browse tabs: setCurrentIndex (the tab's handler, the text
//      pane's memo, the detail strip) and the events it posts, among them the window's repaint,
//      in which the grid reads the rows on its screen from its model;
//  (b) the title filter "age" on PC-Cheats through the window's own command (the filter box and
//      FilterSearchClick), including the window's repaint with the grid's first screen;
//  (c) the engine alone: the same statement through a TEasyQuery on the same database, closed,
//      opened and the grid's columns of its first screen of rows read;
// and prints the times and the ratios (a)/(c) and (b)/(c). The filter must find as many rows
// through the window as the engine does, which is checked (exit status 1 otherwise).
// --quick: small scale, one run (the smoke run of every benchmark).
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/catalogue/Schema.h"
#include "app/browse/TitleFilter.h"
#include "app/main/MainWindow.h"
#include "app/data/DatasetTableModel.h"
#include "app/platform/Guard.h"
#include "app/platform/MessageBoxes.h"
#include "app/platform/Settings.h"
#include "app/platform/TextCodec.h"
#include "cli/catalogue/CatalogueBuilder.h"
#include "cli/catalogue/Synthetic.h"
#include "engine/ZovuDevir.h"

namespace {

namespace qc = quill::catalogue;
namespace sc = quill::schema;
using Clock = std::chrono::steady_clock;

constexpr char kPassword[] = "views-bench-pw";
constexpr char kFragment[] = "age";

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Every box the window would show is recorded and printed instead: a modal box offscreen would
// wait for ever.
class Boxes : public quill::IMessageBoxes {
 public:
  Boxes() { quill::SetMessages(this); }
  ~Boxes() override { quill::SetMessages(nullptr); }
  void ShowMessage(const QString& text) override { Note("message", text); }
  bool AskYesNo(const QString& text) override {
    Note("question", text);
    return false;
  }
  void ShowError(const QString& text) override { Note("error", text); }
  QStringList texts;

 private:
  void Note(const char* kind, const QString& text) {
    texts << text;
    std::fprintf(stderr, "views-bench: %s box: %s\n", kind, text.toLocal8Bit().constData());
  }
};

// The page of the tab control that holds widget, -1 when none does.
int PageOf(QTabWidget* tabs, QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget())
    if (const int i = tabs->indexOf(w); i >= 0) return i;
  return -1;
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) : widget_(widget) { widget_->installEventFilter(this); }
  ~PaintCounter() override { widget_->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::Paint) ++count;
    return false;
  }

 private:
  QWidget* widget_;
};

// Serves the posted events, among them the window's own repaint, so that the grid paints its
// screen rows (reading them from the model). A grid the window did not paint is repainted at
// once, so that the figure always includes reading the rows.
void PaintWindow(QTableView* grid) {
  PaintCounter paints(grid->viewport());
  QApplication::processEvents();
  if (paints.count == 0) grid->viewport()->repaint();
  if (paints.count == 0) throw std::runtime_error("the grid did not paint");
}

// Times of one measured step: the whole, and the painting that ended it.
struct Times {
  std::vector<double> total, paint;
  void Add(Clock::time_point start, Clock::time_point painting) {
    total.push_back(MsSince(start));
    paint.push_back(std::chrono::duration<double, std::milli>(Clock::now() - painting).count());
  }
};

// Rows of a grid on its first screen.
int ScreenRows(QTableView* grid) {
  const int rowHeight = std::max(1, grid->verticalHeader()->defaultSectionSize());
  return std::max(1, (grid->viewport()->height() + rowHeight - 1) / rowHeight);
}

int Usage() {
  std::fprintf(stderr, "usage: views-bench [--quick] [--scale small|full] [--runs N] [--seed N]\n");
  return 2;
}

struct Tab {
  const char* name;
  QTableView* grid;
  int index = -1;
  int rows = 0;
  Times times;
  std::vector<double> model;
};

int Run(qc::SyntheticScale scale, const char* scaleName, int runs, std::uint64_t seed) {
  QTemporaryDir dir;
  if (!dir.isValid()) throw std::runtime_error("cannot make a temporary folder");
  const QString folder = dir.path() + QLatin1Char('/');

  const Clock::time_point built = Clock::now();
  int entries = 0;
  {
    qc::CatalogueWriter writer(std::filesystem::path(folder.toStdString()) / sc::kDatabaseFile, kPassword);
    entries = qc::writeSynthetic(scale, seed, writer);
    writer.Commit();
  }
  std::printf("catalogue: %s, seed %llu, %d entries, built in %.1f s\n", scaleName,
              static_cast<unsigned long long>(seed), entries, MsSince(built) / 1000);

  Boxes boxes;
  quill::TQuillSettings settings;
  settings.databasePassword = QString::fromLatin1(kPassword);
  const Clock::time_point opened = Clock::now();
  auto form = std::make_unique<TForm1>(folder, settings, nullptr);
  if (!form->TablesOpen()) throw std::runtime_error("the main window did not open the catalogue");
  form->resize(1000, 700);
  form->show();
  PaintWindow(form->GridCheats);
  std::printf("main window open in %.1f ms\n", MsSince(opened));

  std::vector<Tab> tabs = {{"PC-Cheats", form->GridCheats, -1, 0, {}, {}},
                           {"PC-Walk", form->GridWalk, -1, 0, {}, {}},
                           {"Console", form->GridKonsole, -1, 0, {}, {}},
                           {"Own Base", form->GridOwn, -1, 0, {}, {}},
                           {"Links", form->GridLinks, -1, 0, {}, {}}};
  for (Tab& t : tabs) {
    t.index = PageOf(form->PageControl1, t.grid);
    if (t.index < 0) throw std::runtime_error(std::string("no tab holds the grid of ") + t.name);
  }

  // (a) Each switch goes to a tab other than the one shown: the tabs in turn, PC-Cheats last so
  // that the filter below starts there. One untimed round first (fonts, caches, first reads).
  std::rotate(tabs.begin(), tabs.begin() + 1, tabs.end());
  for (int round = -1; round < runs; ++round) {
    for (Tab& t : tabs) {
      const Clock::time_point start = Clock::now();
      form->PageControl1->setCurrentIndex(t.index);
      const Clock::time_point painting = Clock::now();
      PaintWindow(t.grid);
      if (round >= 0) t.times.Add(start, painting);
      t.rows = t.grid->model() ? t.grid->model()->rowCount() : 0;
    }
  }
  // The model alone: a fresh model over the tab's data source (it counts the records) and the
  // cells of the grid's first screen read as the grid reads them.
  for (Tab& t : tabs) {
    const auto* shown = dynamic_cast<const quill::TDatasetTableModel*>(t.grid->model());
    if (!shown) throw std::runtime_error(std::string("the grid of ") + t.name + " has no dataset model");
    const int rows = ScreenRows(t.grid);
    for (int round = -1; round < runs; ++round) {
      const Clock::time_point start = Clock::now();
      quill::TDatasetTableModel model(shown->DataSource(), shown->Columns());
      size_t cells = 0;
      for (int r = 0; r < std::min(rows, model.rowCount()); ++r)
        for (int c = 0; c < model.columnCount(); ++c) {
          const QModelIndex index = model.index(r, c);
          cells += model.data(index, Qt::DisplayRole).isValid() + model.data(index, Qt::DecorationRole).isValid();
        }
      if (round >= 0) t.model.push_back(MsSince(start));
      if (cells == 0 && t.rows > 0) throw std::runtime_error(std::string("the model of ") + t.name + " shows nothing");
    }
  }
  form->PageControl1->setCurrentIndex(tabs.back().index);
  PaintWindow(tabs.back().grid);
  if (form->ActiveCollection != sc::kPcCheats) throw std::runtime_error("PC-Cheats is not the active collection");

  // (b) and (c) in turn within each round, so that a busy machine weighs on both alike.
  // (b) The filter through the window: the box's text and its Search command.
  // (c) The engine alone on the window's database: the same statement, the same columns of the
  //     same number of rows.
  QTableView* grid = form->GridCheats;
  const int screenRows = ScreenRows(grid);
  form->dxBarEdit1->setText(QString::fromLatin1(kFragment));
  const std::string sql =
      quill::ToWindows1252String(quill::TitleFilterSql(sc::kPcCheats, QString::fromLatin1(kFragment), form->Edit2));
  TEasyQuery query;
  query.SetDatabaseName(sc::kDatabaseName);
  query.SetRequestLive(false);
  Times filterTimes;
  std::vector<double> engineTimes;
  size_t bytesRead = 0;
  for (int round = -1; round < runs; ++round) {
    Clock::time_point start = Clock::now();
    form->FilterSearchClick();
    const Clock::time_point painting = Clock::now();
    PaintWindow(grid);
    if (round >= 0) filterTimes.Add(start, painting);

    start = Clock::now();
    query.Close();
    query.SetSQLText(sql);
    query.Open();
    TField* title = query.FieldByName(sc::field::kTitel);
    TField* flag = query.FieldByName(sc::field::kFlag);
    bytesRead = 0;
    for (int r = 0; r < screenRows && !query.Eof(); ++r) {
      bytesRead += title->AsString().size() + flag->AsString().size();
      query.Next();
    }
    if (round >= 0) engineTimes.push_back(MsSince(start));
  }
  const int windowRows = form->ModelCheats->rowCount();
  const int engineRows = query.RecordCount();
  query.Close();

  std::printf("runs: %d (median of each), window 1000x700, %d rows on the PC-Cheats grid's first screen\n", runs,
              screenRows);
  std::printf("(a) switch to a browse tab, window painted:   total  of which painting   model alone\n");
  double worstSwitch = 0;
  for (const Tab& t : tabs) {
    const double m = Median(t.times.total);
    worstSwitch = std::max(worstSwitch, m);
    std::printf("      %-10s (%5d rows)               %9.3f ms  %9.3f ms  %9.3f ms\n", t.name, t.rows, m,
                Median(t.times.paint), Median(t.model));
  }
  const double filter = Median(filterTimes.total), engine = Median(engineTimes);
  std::printf("(b) title filter \"%s\" on PC-Cheats, window:  %9.3f ms  %9.3f ms  (%d rows)\n", kFragment, filter,
              Median(filterTimes.paint), windowRows);
  std::printf("(c) same statement, engine alone:             %9.3f ms               (%d rows, %zu bytes read)\n",
              engine, engineRows, bytesRead);
  std::printf("(a)/(c) slowest tab switch: %.3f\n", worstSwitch / engine);
  std::printf("(b)/(c) filter through the window: %.3f  (the window's share beyond the engine: %.3f)\n",
              filter / engine, (filter - engine) / engine);

  form->close();
  form.reset();
  if (windowRows != engineRows) {
    std::fprintf(stderr, "views-bench: the window's filter shows %d rows, the engine's %d\n", windowRows, engineRows);
    return 1;
  }
  if (!boxes.texts.isEmpty()) return 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qc::SyntheticScale scale = qc::SyntheticScale::Small;
  const char* scaleName = "small";
  int runs = 7;
  bool quick = false, scaleGiven = false, runsGiven = false;
  std::uint64_t seed = 2007;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--quick") {
      quick = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    const char* v = argv[++i];
    if (a == "--scale") {
      const auto s = qc::parseScale(v);
      if (!s) return Usage();
      scale = *s;
      scaleName = v;
      scaleGiven = true;
    } else if (a == "--runs") {
      runs = std::atoi(v);
      if (runs < 1) return Usage();
      runsGiven = true;
    } else if (a == "--seed") {
      seed = std::strtoull(v, nullptr, 10);
    } else {
      return Usage();
    }
  }
  if (quick) {
    if (!scaleGiven) scale = qc::SyntheticScale::Small, scaleName = "small";
    if (!runsGiven) runs = 1;
  }

  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static char name[] = "views-bench";
  static char* args[] = {name, nullptr};
  int qtArgc = 1;
  quill::TQuillApplication app(qtArgc, args);
  try {
    return Run(scale, scaleName, runs, seed);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "views-bench: %s\n", e.what());
    return 1;
  }
}
