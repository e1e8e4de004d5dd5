#pragma once
// One named control of the screen as QML sees it: the state the logic sets
// through the Screen port, as properties with change signals. QML binds to
// these and never writes them, except the effects, which animate opacity.
//
// Its text is held twice: `text()`, the latest the logic set (textChanged at
// each), and the text on screen, QML's `text`, which the screen model takes in
// at most once a refresh of the display (TextPacer).
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vantor::ui {

class ControlState final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Controls belong to the screen model")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString text READ shownText NOTIFY shownTextChanged)
    Q_PROPERTY(QString textColor READ textColor NOTIFY textColorChanged)
    Q_PROPERTY(QString backgroundColor READ backgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity NOTIFY opacityChanged)
    Q_PROPERTY(int fontSize READ fontSize NOTIFY fontSizeChanged)

public:
    // The parent deletes this object, so a holder of the pointer must not outlive the parent. The
    // name has no setter, which is what lets its property be CONSTANT.
    ControlState(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {}

    QString name() const { return name_; }
    QString text() const { return text_; }
    QString shownText() const { return shown_; }
    QString textColor() const { return textColor_; }
    QString backgroundColor() const { return backgroundColor_; }
    bool visible() const { return visible_; }
    double opacity() const { return opacity_; }
    int fontSize() const { return fontSize_; }

    void setText(const QString& v)
    {
        if (v != text_) {
            text_ = v;
            emit textChanged();
        }
    }
    // The screen shows the latest text; false when it showed that already.
    bool showText()
    {
        if (shown_ == text_) return false;
        shown_ = text_;
        emit shownTextChanged();
        return true;
    }
    void setTextColor(const QString& v)
    {
        if (v != textColor_) {
            textColor_ = v;
            emit textColorChanged();
        }
    }
    void setBackgroundColor(const QString& v)
    {
        if (v != backgroundColor_) {
            backgroundColor_ = v;
            emit backgroundColorChanged();
        }
    }
    void setVisible(bool v)
    {
        if (v != visible_) {
            visible_ = v;
            emit visibleChanged();
        }
    }
    void setOpacity(double v)
    {
        if (v != opacity_) {
            opacity_ = v;
            emit opacityChanged();
        }
    }
    void setFontSize(int v)
    {
        if (v != fontSize_) {
            fontSize_ = v;
            emit fontSizeChanged();
        }
    }

signals:
    void textChanged();
    void shownTextChanged();
    void textColorChanged();
    void backgroundColorChanged();
    void visibleChanged();
    void opacityChanged();
    void fontSizeChanged();

private:
    QString name_;
    QString text_;
    QString shown_;
    // The layout table has no column for text colour, opacity or font size, so their initial
    // values here stand until something writes them.
    QString textColor_ = QStringLiteral("#000000");
    QString backgroundColor_ = QStringLiteral("#FFFFFF");
    bool visible_ = true;
    double opacity_ = 1.0;
    int fontSize_ = 30;
};

}  // namespace vantor::ui
