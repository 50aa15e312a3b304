// The open path's steps, each as QPainterPath takes it: a move after a
// move replaces it, a line or curve to where the path already is adds
// nothing, a line after a closed figure starts a new one at the last point,
// and coordinates QPainterPath refuses are left out.
#include "formats/metafile/player_path.h"

#include <algorithm>
#include <cmath>

namespace metafile::playing {
namespace {

bool ValidCoordinate(double v) { return std::isfinite(v) && std::abs(v) < 1e128; }
bool ValidPoint(QPointF p) { return ValidCoordinate(p.x()) && ValidCoordinate(p.y()); }

// The point of other's element at which its last figure starts.
QPointF LastFigureStart(const QPainterPath& path) {
  for (int i = path.elementCount() - 1; i >= 0; --i) {
    if (path.elementAt(i).isMoveTo()) return path.elementAt(i);
  }
  return path.elementCount() > 0 ? QPointF(path.elementAt(0)) : QPointF();
}

}  // namespace

OpenPath::Piece::~Piece() {
  std::shared_ptr<const Piece> before = std::move(Before);
  while (before && before.use_count() == 1) {
    std::shared_ptr<const Piece> next = std::move(before->Before);
    before = std::move(next);
  }
}

OpenPath::OpenPath(const OpenPath& other)
    : pieces_(other.pieces_),
      shared_(other.shared_),
      tail_(other.tail_),
      start_(other.start_),
      requireMove_(other.requireMove_),
      left_(other.left_),
      top_(other.top_),
      right_(other.right_),
      bottom_(other.bottom_),
      hasBounds_(other.hasBounds_) {
  if (!other.copies_) other.copies_ = std::make_shared<const bool>();
  copies_ = other.copies_;
}

OpenPath& OpenPath::operator=(const OpenPath& other) {
  if (this != &other) *this = OpenPath(other);
  return *this;
}

void OpenPath::Detach() {
  if (copies_ && copies_.use_count() > 1) requireMove_ = false;
  copies_.reset();
}

QRectF OpenPath::Bounds() const {
  double left = left_, top = top_, right = right_, bottom = bottom_;
  bool any = hasBounds_;
  if (!tail_.empty() && tail_.back().Type == QPainterPath::MoveToElement) {
    const Element& e = tail_.back();
    left = any ? std::min(left, e.X) : e.X;
    right = any ? std::max(right, e.X) : e.X;
    top = any ? std::min(top, e.Y) : e.Y;
    bottom = any ? std::max(bottom, e.Y) : e.Y;
    any = true;
  }
  return any ? QRectF(left, top, right - left, bottom - top) : QRectF();
}

void OpenPath::Extend(double x, double y) {
  if (!hasBounds_) {
    left_ = right_ = x;
    top_ = bottom_ = y;
    hasBounds_ = true;
    return;
  }
  left_ = std::min(left_, x);
  right_ = std::max(right_, x);
  top_ = std::min(top_, y);
  bottom_ = std::max(bottom_, y);
}

void OpenPath::Append(double x, double y, QPainterPath::ElementType type) {
  // A move followed by anything is part of the path's bounds from now on.
  if (!tail_.empty() && tail_.back().Type == QPainterPath::MoveToElement) Extend(tail_.back().X, tail_.back().Y);
  tail_.push_back({x, y, type});
}

// A path with no element starts with a move to the origin.
void OpenPath::EnsureStart() {
  if (Count() == 0) {
    Append(0, 0, QPainterPath::MoveToElement);
    start_ = QPointF();
  }
}

void OpenPath::MoveIfClosed() {
  if (!requireMove_) return;
  const QPointF last = Last();
  Append(last.x(), last.y(), QPainterPath::MoveToElement);
  start_ = last;
  requireMove_ = false;
}

// The last element taken away; the tail still holds the one before it.
void OpenPath::RemoveLast() {
  tail_.pop_back();
  if (!tail_.empty() || shared_ == 0) return;
  // The last shared element comes back into the tail; its list keeps it
  // for the copies that share it.
  tail_.push_back((*pieces_->Elements)[pieces_->Used - 1]);
  --shared_;
  if (pieces_->Used == 1) {
    pieces_ = pieces_->Before;
    return;
  }
  auto shorter = std::make_shared<Piece>();
  shorter->Elements = pieces_->Elements;
  shorter->Used = pieces_->Used - 1;
  shorter->Before = pieces_->Before;
  pieces_ = std::move(shorter);
}

void OpenPath::MoveTo(QPointF p) {
  if (!ValidPoint(p) || Count() >= kMaxElements) return;
  Detach();
  EnsureStart();
  requireMove_ = false;
  if (tail_.back().Type == QPainterPath::MoveToElement) {
    tail_.back().X = p.x();
    tail_.back().Y = p.y();
  } else {
    Append(p.x(), p.y(), QPainterPath::MoveToElement);
  }
  start_ = p;
}

void OpenPath::LineTo(QPointF p) {
  if (!ValidPoint(p) || Count() + 2 > kMaxElements) return;
  Detach();
  EnsureStart();
  MoveIfClosed();
  if (p == Last()) return;
  Append(p.x(), p.y(), QPainterPath::LineToElement);
  Extend(p.x(), p.y());
}

void OpenPath::CubicTo(QPointF c1, QPointF c2, QPointF end) {
  if (!ValidPoint(c1) || !ValidPoint(c2) || !ValidPoint(end) || Count() + 4 > kMaxElements) return;
  Detach();
  EnsureStart();
  const QPointF from = Last();
  // A curve that goes nowhere is left out, as a stroke could not take it.
  if (from == c1 && c1 == c2 && c2 == end) return;
  MoveIfClosed();
  Append(c1.x(), c1.y(), QPainterPath::CurveToElement);
  Append(c2.x(), c2.y(), QPainterPath::CurveToDataElement);
  Append(end.x(), end.y(), QPainterPath::CurveToDataElement);
  // The curve's own bounds, which its control points may lie outside of.
  QPainterPath curve(from);
  curve.cubicTo(c1, c2, end);
  const QRectF bounds = curve.boundingRect();
  Extend(bounds.left(), bounds.top());
  Extend(bounds.right(), bounds.bottom());
}

void OpenPath::CloseFigure() {
  if (Empty()) return;
  Detach();
  requireMove_ = true;
  Element& last = tail_.back();
  if (start_.x() == last.X && start_.y() == last.Y) return;
  if (qFuzzyCompare(start_.x(), last.X) && qFuzzyCompare(start_.y(), last.Y)) {
    last.X = start_.x();
    last.Y = start_.y();
  } else if (Count() < kMaxElements) {
    Append(start_.x(), start_.y(), QPainterPath::LineToElement);
    Extend(start_.x(), start_.y());
  }
}

void OpenPath::AppendElements(const QPainterPath& other, int from) {
  for (int i = from; i < other.elementCount(); ++i) {
    const QPainterPath::Element e = other.elementAt(i);
    tail_.push_back({e.x, e.y, e.type});
  }
  const QRectF bounds = other.boundingRect();
  Extend(bounds.left(), bounds.top());
  Extend(bounds.right(), bounds.bottom());
}

void OpenPath::Add(const QPainterPath& other) {
  if (other.isEmpty() || Count() + static_cast<std::size_t>(other.elementCount()) > kMaxElements) return;
  Detach();
  EnsureStart();
  if (tail_.back().Type == QPainterPath::MoveToElement) RemoveLast();
  AppendElements(other, 0);
  start_ = LastFigureStart(other);
  const QPointF last = other.elementAt(other.elementCount() - 1);
  requireMove_ = start_.x() == last.x() && start_.y() == last.y();
}

void OpenPath::Connect(const QPainterPath& other) {
  if (other.isEmpty() || Count() + static_cast<std::size_t>(other.elementCount()) > kMaxElements) return;
  Detach();
  EnsureStart();
  if (tail_.back().Type == QPainterPath::MoveToElement) RemoveLast();
  const bool continues = Count() > 0;
  const bool sameFirst = continues && QPointF(other.elementAt(0)) == Last();
  // other's first move becomes a line from where this path is, or nothing
  // when it is already there.
  const std::size_t first = tail_.size();
  AppendElements(other, sameFirst ? 1 : 0);
  if (continues && !sameFirst) tail_[first].Type = QPainterPath::LineToElement;
  // Where other's last figure starts, unless that is the first, which now
  // goes on from this path's.
  bool laterFigure = false;
  for (int i = 1; i < other.elementCount(); ++i) laterFigure = laterFigure || other.elementAt(i).isMoveTo();
  if (laterFigure || !continues) start_ = LastFigureStart(other);
}

void OpenPath::Settle() {
  // A new QPainterPath, which shares its elements with no other.
  copies_.reset();
  if (!Empty()) requireMove_ = start_.x() == Last().x() && start_.y() == Last().y();
}

// Whether Share joins the tail (but for its last element) to the head
// piece: both are small, so that the copy is.
bool OpenPath::JoinsHead() const { return pieces_ && pieces_->Used < kPieceElements && tail_.size() <= kPieceElements; }

std::size_t OpenPath::ShareCopies() const {
  if (tail_.size() <= 1 || !JoinsHead()) return 0;
  return pieces_->Used + tail_.size() - 1;
}

std::size_t OpenPath::Share() {
  if (tail_.size() <= 1) return 0;
  const bool join = JoinsHead();
  const Element last = tail_.back();
  tail_.pop_back();
  const std::size_t moved = tail_.size();
  std::size_t copied = 0;
  auto piece = std::make_shared<Piece>();
  if (join) {
    // A small piece at the head is joined with a small tail rather than
    // left small: pieces stay few. The copies that share it keep it as it was.
    auto elements = std::make_shared<std::vector<Element>>();
    elements->reserve(pieces_->Used + moved);
    const auto from = pieces_->Elements->begin();
    elements->assign(from, from + static_cast<std::ptrdiff_t>(pieces_->Used));
    elements->insert(elements->end(), tail_.begin(), tail_.end());
    copied = elements->size();
    piece->Elements = std::move(elements);
    piece->Before = pieces_->Before;
  } else {
    piece->Elements = std::make_shared<const std::vector<Element>>(std::move(tail_));
    piece->Before = pieces_;
  }
  piece->Used = piece->Elements->size();
  shared_ += moved;
  pieces_ = std::move(piece);
  tail_.clear();
  tail_.push_back(last);
  return copied;
}

QPainterPath OpenPath::Path() const {
  // The pieces from the first, and how many elements of each are used.
  std::vector<const Piece*> pieces;
  for (const Piece* piece = pieces_.get(); piece; piece = piece->Before.get()) pieces.push_back(piece);
  std::reverse(pieces.begin(), pieces.end());
  auto each = [&](auto&& visit) {
    for (const Piece* piece : pieces) {
      for (std::size_t i = 0; i < piece->Used; ++i) visit((*piece->Elements)[i]);
    }
    for (const Element& e : tail_) visit(e);
  };
  // The elements' kinds first, at points that differ so that none is left
  // out, then their places: QPainterPath keeps them as they are.
  QPainterPath path;
  path.reserve(static_cast<int>(Count()));
  double dummy = 0;
  int curveData = 0;
  QPointF c1, c2;
  bool afterMove = false;
  each([&](const Element& e) {
    const QPointF at(++dummy, 0);
    // A move right after a move is one that a line or curve after a closed
    // figure puts in (a move would replace the one before it instead): a
    // line to where the path is, after a close, puts in just that.
    if (e.Type == QPainterPath::MoveToElement && afterMove) {
      path.closeSubpath();
      path.lineTo(path.currentPosition());
      return;
    }
    afterMove = e.Type == QPainterPath::MoveToElement;
    switch (e.Type) {
      case QPainterPath::MoveToElement: path.moveTo(at); break;
      case QPainterPath::LineToElement: path.lineTo(at); break;
      case QPainterPath::CurveToElement:
        c1 = at;
        curveData = 0;
        break;
      case QPainterPath::CurveToDataElement:
        if (++curveData == 1) {
          c2 = at;
        } else {
          path.cubicTo(c1, c2, at);
        }
        break;
    }
  });
  int index = 0;
  each([&](const Element& e) {
    if (index < path.elementCount()) path.setElementPositionAt(index, e.X, e.Y);
    ++index;
  });
  return path;
}

void OpenPath::Assign(const QPainterPath& path) {
  Clear();
  if (path.elementCount() == 0) return;
  tail_.reserve(static_cast<std::size_t>(path.elementCount()));
  AppendElements(path, 0);
  start_ = LastFigureStart(path);
}

}  // namespace metafile::playing
