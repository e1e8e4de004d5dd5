#pragma once
// The collage view `theImage`: draws the collage at its own pixel size times
// the interface scale. Its implicit size follows the picture, so the view
// around it can scroll a collage taller than the screen.
//
// The scene graph draws the picture itself, scaled as it goes: its texture is made from the
// picture's own pixels (the software renderer keeps no copy of an opaque picture), so no second
// picture the size of the view is painted and kept beside it.
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vantor::ui {

class CollageView : public QQuickItem {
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

    // What the view draws now, at the window's device pixel ratio: the picture the gallery saves.
    QImage render() const;

signals:
    void imageChanged();
    void scaleFactorChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    void resize();
    // Whole device pixels per collage pixel draw sharp; anything else is smoothed.
    bool smoothed() const;

    QImage image_;
    bool imageChanged_ = false;  // the scene graph's texture is of an earlier picture
    double scale_ = 1.0;
};

}  // namespace vantor::ui
