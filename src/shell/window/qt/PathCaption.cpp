#include "PathCaption.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace kalvix {
namespace {

// A run shows the names of many directories; a cache this large holds those around the
// one walked, and is started afresh when it is full.
constexpr qsizetype kMostPiecesKept = 2048;

constexpr QChar kLineBreaks[] = {u'\n', u'\r', QChar::LineSeparator, QChar::ParagraphSeparator};

// Whether `text` needs the bidirectional algorithm over its whole length: pieces laid out
// apart would put right-to-left names in the wrong order.
bool NeedsWholeLine(const QString& text) {
    for (const char32_t c : text.toUcs4()) {
        switch (QChar::direction(c)) {
            case QChar::DirR:
            case QChar::DirAL:
            case QChar::DirAN:
            case QChar::DirRLE:
            case QChar::DirRLO:
            case QChar::DirRLI:
            case QChar::DirLRE:
            case QChar::DirLRO:
            case QChar::DirLRI:
            case QChar::DirFSI:
            case QChar::DirPDF:
            case QChar::DirPDI:
                return true;
            default:
                break;
        }
    }
    return false;
}

}  // namespace

PathCaption::PathCaption(const QFont& font) : font_(font), height_(QFontMetricsF(font).height()) {}

void PathCaption::SetText(const QString& text) {
    if (text == text_ && measured_)
        return;
    text_ = text;
    measured_ = false;
}

qreal PathCaption::Width() {
    Measure();
    return width_;
}

void PathCaption::Measure() {
    if (measured_)
        return;
    measured_ = true;
    QString line = text_;
    for (const QChar lineBreak : kLineBreaks)
        line.replace(lineBreak, u' ');

    if (known_.size() > kMostPiecesKept)
        known_.clear();
    pieces_.clear();
    width_ = 0;
    const bool wholeLine = NeedsWholeLine(line);
    const QFontMetricsF metrics(font_);
    // Each piece from a separator up to the next one, so that "/a/b" and "/a/c" share "/a".
    qsizetype start = 0;
    do {
        qsizetype end = wholeLine ? -1 : line.indexOf(u'/', start + 1);
        if (end < 0)
            end = line.size();
        const QString text = line.sliced(start, end - start);
        auto found = known_.constFind(text);
        if (found == known_.cend())
            found = known_.insert(text, std::make_shared<Piece>(
                                            Piece{text, metrics.horizontalAdvance(text), {}, {}}));
        pieces_.push_back(found.value());
        width_ += pieces_.back()->width;
        start = end;
    } while (start < line.size());
}

const QImage& PathCaption::Drawn(Piece& piece, const QColor& colour, qreal devicePixelRatio) const {
    if (!piece.coverage.isNull() && piece.coverage.devicePixelRatio() != devicePixelRatio) {
        piece.coverage = {};
        piece.drawn.clear();
    }
    for (const auto& [rgb, image] : piece.drawn)
        if (rgb == colour.rgba())
            return image;
    if (piece.coverage.isNull()) {
        // Pixels to spare on the right for glyphs that reach past their advance.
        const QSize size(static_cast<int>(std::ceil(piece.width)) + 2,
                         static_cast<int>(std::ceil(height_)));
        piece.coverage = QImage(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
        piece.coverage.setDevicePixelRatio(devicePixelRatio);
        piece.coverage.fill(Qt::transparent);
        QPainter painter(&piece.coverage);
        painter.setPen(Qt::white);
        QTextLayout layout(piece.text, font_, &piece.coverage);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        layout.draw(&painter, {0, 0});
    }
    // Text is smoothed in grey levels, so a glyph covers the same pixels in every colour.
    QImage image = piece.coverage.copy();
    {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(QPointF(), image.deviceIndependentSize()), colour);
    }
    piece.drawn.emplace_back(colour.rgba(), std::move(image));
    return piece.drawn.back().second;
}

void PathCaption::Draw(QPainter& painter, const QPointF& origin, const QRect& visible,
                       const QColor& colour) {
    Measure();
    const qreal ratio = painter.device()->devicePixelRatioF();
    const qreal top = std::round(origin.y());
    qreal x = origin.x();
    for (const auto& piece : pieces_) {
        const qreal left = std::round(x);
        if (left + piece->width + 2 >= visible.left() && left <= visible.right())
            painter.drawImage(QPointF(left, top), Drawn(*piece, colour, ratio));
        x += piece->width;
    }
}

}  // namespace kalvix
