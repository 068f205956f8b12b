#pragma once

#include "picture.h"

#include <QWidget>

namespace tavelin {

// A picture box that stretches its picture over its whole area, aspect ratio not kept. It
// draws nothing else, so what lies under it shows through where the picture is transparent.
class PictureBox : public QWidget {
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent = nullptr);

    const Picture &picture() const { return m_picture; }
    // Loads the picture by file name (see LoadPicture). After an error the box keeps the
    // picture it had.
    void LoadFromFile(const QString &path);
    void SetPicture(Picture picture);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Picture m_picture;
};

} // namespace tavelin
