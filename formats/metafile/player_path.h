// The path a metafile builds between BeginPath and EndPath, in target
// pixels. It takes the steps of QPainterPath (a move, a line, a curve, a
// figure closed, a path added or connected) and ends in the same elements,
// but keeps them in pieces that a copy shares: a saved state holds the
// path as it was at no cost, and what is added afterwards goes into the
// current path alone. Every step costs in proportion to what it adds.
#pragma once

#include <QPainterPath>
#include <cstddef>
#include <memory>
#include <vector>

namespace metafile::playing {

class OpenPath {
 public:
  // The elements a path holds at most (about 100 MB); steps past them are dropped.
  static constexpr std::size_t kMaxElements = std::size_t{1} << 22;
  // The elements kept together in one shared piece.
  static constexpr std::size_t kPieceElements = 1024;

  OpenPath() = default;
  OpenPath(const OpenPath& other);
  OpenPath& operator=(const OpenPath& other);
  OpenPath(OpenPath&&) = default;
  OpenPath& operator=(OpenPath&&) = default;
  ~OpenPath() = default;

  std::size_t Count() const { return shared_ + tail_.size(); }
  // No element, or a move alone, as QPainterPath::isEmpty.
  bool Empty() const { return Count() == 0 || (Count() == 1 && tail_.back().Type == QPainterPath::MoveToElement); }
  // Where the last element ends; the origin when there is none.
  QPointF Last() const { return tail_.empty() ? QPointF() : QPointF(tail_.back().X, tail_.back().Y); }
  // The bounding rectangle of what the path holds, as QPainterPath::boundingRect.
  QRectF Bounds() const;

  void MoveTo(QPointF p);
  void LineTo(QPointF p);
  void CubicTo(QPointF c1, QPointF c2, QPointF end);
  void CloseFigure();
  // As QPainterPath::addPath: other's figures after this path's.
  void Add(const QPainterPath& other);
  // As QPainterPath::connectPath: other's first figure continues this path's last.
  void Connect(const QPainterPath& other);
  // What QPainterPath::addPath does to an empty path given this one, which
  // the player did with a path it had continued: a last figure that ends
  // where it started counts as closed.
  void Settle();
  void Clear() { *this = OpenPath(); }

  // Before a copy is kept: what is there goes into the shared pieces, but
  // for the last element, which a later step may still change. Returns the
  // elements copied to do so.
  std::size_t Share();
  // The elements Share would copy now.
  std::size_t ShareCopies() const;
  // The elements as a QPainterPath; the work is in proportion to Count().
  QPainterPath Path() const;
  // The path replaced by the elements of path, as they are.
  void Assign(const QPainterPath& path);

 private:
  struct Element {
    double X, Y;
    QPainterPath::ElementType Type;
  };
  // The first Used elements of a shared list, after the pieces before it.
  // A chain is let go of one piece at a time, so that a long one does not
  // recurse.
  struct Piece {
    std::shared_ptr<const std::vector<Element>> Elements;
    std::size_t Used = 0;
    mutable std::shared_ptr<const Piece> Before;  // taken by the destructor of the piece after it
    ~Piece();
  };

  void Detach();
  bool JoinsHead() const;
  void Append(double x, double y, QPainterPath::ElementType type);
  void Extend(double x, double y);
  void EnsureStart();
  void MoveIfClosed();
  void RemoveLast();
  void AppendElements(const QPainterPath& other, int from);

  std::shared_ptr<const Piece> pieces_;
  std::size_t shared_ = 0;     // elements in pieces_
  std::vector<Element> tail_;  // the elements after them; holds the last one whenever there is one
  QPointF start_;              // where the last figure starts
  bool requireMove_ = false;   // a line or curve starts a new figure at the last point first
  // Held by the copies that have not changed since they were made. The
  // first of them to change forgets requireMove_, as a QPainterPath that
  // stops sharing its elements does.
  mutable std::shared_ptr<const bool> copies_;
  // The bounds of every element but a move at the end, which a later move replaces.
  double left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  bool hasBounds_ = false;
};

}  // namespace metafile::playing
