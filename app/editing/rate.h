// The rating of an entry: five star pictures with a "no rating" label (TRatingStars, shown in
// the editor's " Rateing " group and in the rating dialog), the rating dialog Trateg that keeps
// a pending rating until "OK" writes it into the entry's `rate`, and the scale window Trateinfo.
//
// Showing a rating: 0 shows no star and the label; n from 1 to 5 shows exactly the first n stars
// and hides the label; any other value leaves the display as it was.
#pragma once

#include <QDialog>
#include <QWidget>
#include <array>
#include <functional>

class QLabel;
class QPushButton;
class TZovuDevir;

namespace quill {

// The star picture (a filled gold star) at the given size in pixels.
QPixmap StarPicture(int size);

class TRatingStars : public QWidget {
  Q_OBJECT

 public:
  TRatingStars(const QString& noRatingText, QWidget* parent = nullptr);
  // Shows the rating as described above. Answers false when the value was not shown (not 0-5).
  bool ShowRating(int rate);
  // The number of stars shown, and whether the label is shown.
  int StarsShown() const;
  bool NoRatingShown() const;

  std::array<QLabel*, 5> Stars{};
  QLabel* NoRating = nullptr;
};

}  // namespace quill

class Trateg : public QDialog {
  Q_OBJECT

 public:
  // entry: the editor's entry table, on the entry; showInEditor shows a pressed rating in the
  // editor's own stars at once.
  Trateg(TZovuDevir& entry, std::function<void(int)> showInEditor, QWidget* parent = nullptr);

  int PendingRating() const { return pending_; }
  // A rating button: 0 "No Rating", 1 to 5 "n Star".
  void RateClick(int value);
  // "OK": writes the pending rating into the entry's record (edit mode) and closes.
  void OkClick();

  quill::TRatingStars* StarsView = nullptr;
  std::array<QPushButton*, 6> RateButtons{};
  QPushButton *OkButton = nullptr, *CloseButton = nullptr;

 private:
  TZovuDevir& entry_;
  std::function<void(int)> showInEditor_;
  int pending_ = 0;
};

class Trateinfo : public QDialog {
  Q_OBJECT

 public:
  explicit Trateinfo(QWidget* parent = nullptr);
  QLabel* InfoText = nullptr;
};
