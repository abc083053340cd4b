// A caption that is a path, measured and drawn a name at a time: a run shows path after
// path on the Start button, and all but the last name of each were shown for the entries
// before it. Each name is measured once, drawn once when it first shows, and copied from
// then on; names outside the visible part are never drawn.
#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>

class QPainter;

namespace kalvix {

class PathCaption {
  public:
    explicit PathCaption(const QFont& font);

    // Takes `text` as one line: line breaks in it are drawn as spaces. It is measured
    // when it is first painted, so that a caption that is never shown costs nothing.
    void SetText(const QString& text);
    const QString& Text() const { return text_; }

    qreal Height() const { return height_; }
    qreal Width();

    // Draws the line in `colour` with its top left corner at `origin`, rounded to whole
    // pixels; pieces wholly outside `visible` are left out.
    void Draw(QPainter& painter, const QPointF& origin, const QRect& visible, const QColor& colour);

  private:
    struct Piece {
        QString text;
        qreal width = 0;
        std::unique_ptr<QTextLayout> layout;  // shaped when measured, until it is drawn
        QImage coverage;  // the glyphs in opaque white, each colour is made from
        std::vector<std::pair<QRgb, QImage>> drawn;  // by colour
    };

    std::unique_ptr<QTextLayout> LaidOut(const QString& text) const;
    // The piece of that text, shaped when it is first met.
    const std::shared_ptr<Piece>& Known(const QString& text);
    void Measure();
    const QImage& Drawn(Piece& piece, const QColor& colour, qreal devicePixelRatio) const;

    QFont font_;
    QFont unshapedFont_;  // for names that need no shaping
    qreal height_;
    QString text_;
    bool measured_ = false;
    qreal width_ = 0;
    // The line last measured, and where its last piece starts: the pieces before it, and
    // their width, serve the next line with the same beginning.
    QString line_;
    qsizetype lastStart_ = 0;
    qreal prefixWidth_ = 0;
    std::vector<std::shared_ptr<Piece>> pieces_;
    QHash<QString, std::shared_ptr<Piece>> known_;  // by the text of the piece
};

}  // namespace kalvix
