/*
 * Offers a button per site and opens the entry's page there. The constructor just stores the kind,
 * flag and seite; GoOnline builds the address from them at the click, so an entry without an
 * online page still shows its buttons.
 */
#include "app/online/OnlinePage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/editing/EntryCommands.h"
#include "app/platform/CloseRow.h"
#include "app/platform/Guard.h"
#include "app/platform/UrlOpener.h"

Tonline::Tonline(int onlineKind, int flag, const QString& seite, const std::array<quill::TSite, 4>& sites,
                 QWidget* parent)
    : QDialog(parent), onlineKind_(onlineKind), flag_(flag), seite_(seite), sites_(sites) {
  setWindowTitle(QStringLiteral("Zivud Arozuzo"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("Look online for a newer version of this Cheat"), this);
  auto* grid = new QGridLayout(group);
  for (int i = 0; i < 4; ++i) {
    grid->addWidget(new QLabel(sites_[static_cast<size_t>(i)].name, group), i, 0);
    SiteButtons[static_cast<size_t>(i)] = new QPushButton(QStringLiteral("Go Online..."), group);
    grid->addWidget(SiteButtons[static_cast<size_t>(i)], i, 1);
    // i is captured by value, because the click comes long after the loop variable is gone.
    connect(SiteButtons[static_cast<size_t>(i)], &QPushButton::clicked, this,
            [this, i] { quill::RunGuarded([&] { GoOnline(i); }); });
  }
  layout->addWidget(group);
  CloseButton = quill::AddCloseRow(this, layout);
  setFixedSize(sizeHint());
}

bool Tonline::GoOnline(int site) {
  // The range is tested here because the method is public and site indexes the array unchecked
  // below.
  if (site < 0 || site > 3 || flag_ <= 0) return false;
  const QString address = quill::OnlinePageAddress(sites_[static_cast<size_t>(site)].address, onlineKind_, seite_);
  // An empty address is not passed on and counts as no page opened.
  return !address.isEmpty() && quill::OpenWebAddress(address);
}
