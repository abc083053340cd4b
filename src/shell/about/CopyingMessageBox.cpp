/*
 * Turns the box's title, text and button captions into plain text for the clipboard when the copy
 * shortcut is pressed, and leaves other keys to QMessageBox.
 */
#include "CopyingMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

namespace kalvix {
namespace {

constexpr auto kCopySeparator = "---------------------------\n";
constexpr auto kCopyButtonGap = "   ";

// A button caption as the user reads it: "&&" is a literal ampersand, a single "&"
// only marks the mnemonic.
QString WithoutMnemonic(const QString& caption) {
    QString plain;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Skips the marker and takes the next character unexamined: "&OK" gives "OK", "A&&B" gives
        // "A&B", and a lone "&" at the end stays.
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        plain += caption[i];
    }
    return plain;
}

}  // namespace

QString CopyingMessageBox::CopyText() const {
    QStringList captions;
    for (const QAbstractButton* button : buttons())
        captions << WithoutMnemonic(button->text());
    const QString separator = QString::fromLatin1(kCopySeparator);
    // The separator carries its own line break, so only the other parts need one added.
    return separator + windowTitle() + u'\n' + separator + text() + u'\n' + separator +
           captions.join(QString::fromLatin1(kCopyButtonGap)) + u'\n' + separator;
}

void CopyingMessageBox::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(CopyText());
        // Handled here, the key must not reach the base class as well.
        event->accept();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

}  // namespace kalvix
