#include "PathCaption.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace kalvix {
namespace {

// A run shows the names of many directories; a cache this large holds those around the
// one walked, and is started afresh when it is full.
constexpr qsizetype kMostPiecesKept = 2048;

constexpr QChar kLineBreaks[] = {u'\n', u'\r', QChar::LineSeparator, QChar::ParagraphSeparator};

// Below the Hebrew block every character is left to right or neutral.
constexpr char16_t kFirstRightToLeft = 0x0590;

// Whether `text` needs the bidirectional algorithm over its whole length: pieces laid out
// apart would put right-to-left names in the wrong order.
bool NeedsWholeLine(const QString& text) {
    if (std::all_of(text.cbegin(), text.cend(),
                    [](QChar c) { return c.unicode() < kFirstRightToLeft; }))
        return false;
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

// Letters, digits and signs of the alphabetic scripts below Hebrew, without combining
// marks: for these, shaping only kerns and ligates, and the line reads the same without.
bool Simple(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        const bool combining = (u >= 0x0300 && u <= 0x036F) || (u >= 0x0483 && u <= 0x0489);
        return u < kFirstRightToLeft && !combining;
    });
}

QFont Unshaped(QFont font) {
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

}  // namespace

PathCaption::PathCaption(const QFont& font)
    : font_(font), unshapedFont_(Unshaped(font)), height_(QFontMetricsF(font).height()) {}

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

std::unique_ptr<QTextLayout> PathCaption::LaidOut(const QString& text) const {
    // Most names are simple, and each is laid out once: shaping would be most of its cost.
    auto layout = std::make_unique<QTextLayout>(text, Simple(text) ? unshapedFont_ : font_);
    // Shaped once: drawing the piece later uses the glyphs found here.
    layout->setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // Its width is its advance: a name may end in a space, and the next piece starts after it.
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout->setTextOption(option);
    layout->beginLayout();
    layout->createLine();
    layout->endLayout();
    return layout;
}

const std::shared_ptr<PathCaption::Piece>& PathCaption::Known(const QString& text) {
    auto found = known_.find(text);
    if (found == known_.end()) {
        auto piece = std::make_shared<Piece>();
        piece->text = text;
        piece->layout = LaidOut(text);
        piece->width = piece->layout->lineAt(0).naturalTextWidth();
        found = known_.insert(text, std::move(piece));
    }
    return found.value();
}

void PathCaption::Measure() {
    if (measured_)
        return;
    measured_ = true;
    QString line = text_;
    for (const QChar lineBreak : kLineBreaks)
        if (line.contains(lineBreak))
            line.replace(lineBreak, u' ');
    const bool wholeLine = NeedsWholeLine(line);

    if (known_.size() > kMostPiecesKept)
        known_.clear();
    // Each piece from a separator up to the next one, so that "/a/b" and "/a/c" share "/a".
    const qsizetype lastStart = wholeLine ? 0 : std::max<qsizetype>(line.lastIndexOf(u'/'), 0);
    // The entries of one directory differ in their last piece alone. A whole line, this
    // one or the one before, starts its last piece at 0.
    const bool samePrefix =
        !pieces_.empty() && lastStart > 0 && lastStart == lastStart_ &&
        QStringView(line).first(lastStart) == QStringView(line_).first(lastStart);
    if (samePrefix) {
        pieces_.pop_back();
    } else {
        pieces_.clear();
        prefixWidth_ = 0;
        for (qsizetype start = 0; start < lastStart;) {
            const qsizetype end = line.indexOf(u'/', start + 1);
            pieces_.push_back(Known(line.sliced(start, end - start)));
            prefixWidth_ += pieces_.back()->width;
            start = end;
        }
    }
    pieces_.push_back(Known(line.sliced(lastStart)));
    width_ = prefixWidth_ + pieces_.back()->width;
    line_ = std::move(line);
    lastStart_ = lastStart;
}

namespace {

// `coverage`, white glyphs on a transparent ground, in `colour`: text is smoothed in grey
// levels, so a glyph covers the same pixels in every colour.
QImage Coloured(const QImage& coverage, const QColor& colour) {
    if (colour.rgba() == 0xFFFFFFFF)
        return coverage;
    QImage image = coverage.copy();
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(), image.deviceIndependentSize()), colour);
    return image;
}

}  // namespace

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
        if (!piece.layout)
            piece.layout = LaidOut(piece.text);
        piece.layout->draw(&painter, {0, 0});
        // Its glyphs are in the picture now.
        piece.layout.reset();
    }
    piece.drawn.emplace_back(colour.rgba(), Coloured(piece.coverage, colour));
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
