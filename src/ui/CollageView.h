#pragma once
// The collage view `theImage`: draws the collage at its own pixel size times
// the interface scale. Its implicit size follows the picture, so the view
// around it can scroll a collage taller than the screen.
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vantor::ui {

class CollageView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(double scaleFactor READ scaleFactor WRITE setScaleFactor NOTIFY scaleFactorChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)
    Q_PROPERTY(int imageWidth READ imageWidth NOTIFY imageChanged)
    Q_PROPERTY(int imageHeight READ imageHeight NOTIFY imageChanged)

public:
    explicit CollageView(QQuickItem* parent = nullptr);

    QImage image() const { return image_; }
    void setImage(const QImage& image);
    double scaleFactor() const { return scale_; }
    void setScaleFactor(double scale);
    bool hasImage() const { return !image_.isNull(); }
    int imageWidth() const { return image_.width(); }
    int imageHeight() const { return image_.height(); }

    void paint(QPainter* painter) override;
    // What the view draws now, at the window's device pixel ratio: the picture the gallery saves.
    QImage render() const;

signals:
    void imageChanged();
    void scaleFactorChanged();

private:
    void resize();
    void draw(QPainter& painter, const QRectF& target) const;

    QImage image_;
    double scale_ = 1.0;
};

}  // namespace vantor::ui
