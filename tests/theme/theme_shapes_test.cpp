#include "theme/connected_tab_indicator.h"
#include "theme/neu_icon.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace halcyra;

// Shapes drawn in C++, painted into images and checked by their pixels.
class ThemeShapesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void connectedTabIndicatorIsOpenAtTheBottom()
    {
        const QSize box(100, 44);
        QImage image(box, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor fill(0xFF, 0xFD, 0xF5);
        painter.fillPath(ConnectedTabIndicator::fillPath(box, 12), fill);
        QPen pen(Qt::black, 2.5);
        pen.setCapStyle(Qt::FlatCap);
        painter.strokePath(ConnectedTabIndicator::outlinePath(box, 12, 2.5), pen);
        painter.end();

        // Rounded top corners leave the corner pixels empty.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(image.pixelColor(99, 0).alpha(), 0);
        // Outline along the left, the top and the right.
        QCOMPARE(image.pixelColor(1, 30).rgb(), QColor(Qt::black).rgb());
        QCOMPARE(image.pixelColor(50, 1).rgb(), QColor(Qt::black).rgb());
        QCOMPARE(image.pixelColor(98, 30).rgb(), QColor(Qt::black).rgb());
        // None along the bottom: the fill runs to the last row, joining the content below.
        QCOMPARE(image.pixelColor(50, 43), fill);
        QCOMPARE(image.pixelColor(50, 20), fill);
        // Square bottom corners: filled right to the edge, under the side outlines.
        QCOMPARE(image.pixelColor(0, 43).alpha(), 255);
    }

    void everySymbolDrawsAndUnknownNamesDoNot()
    {
        for (const QString &name : NeuIcon::names()) {
            QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            QVERIFY(NeuIcon::draw(painter, name, 48, Qt::black));
            painter.end();
            int inked = 0;
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 48; ++x)
                    inked += image.pixelColor(x, y).alpha() > 128 ? 1 : 0;
            QVERIFY2(inked > 40, qPrintable(name));
        }
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        QVERIFY(!NeuIcon::draw(painter, QStringLiteral("no-such-symbol"), 24, Qt::black));
    }

    void forwardIsReplayMirrored()
    {
        const auto render = [](const QString &name) {
            QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            NeuIcon::draw(painter, name, 48, Qt::black);
            return image;
        };
        const QImage forward = render(QStringLiteral("forward"));
        const QImage mirroredReplay = render(QStringLiteral("replay")).mirrored(true, false);
        // Antialiased edges may differ a little where sampling falls differently.
        int different = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                different += std::abs(forward.pixelColor(x, y).alpha() - mirroredReplay.pixelColor(x, y).alpha()) > 96 ? 1 : 0;
        QVERIFY2(different < 12, qPrintable(QString::number(different)));
        QVERIFY(forward != render(QStringLiteral("replay")));
    }
};

QTEST_MAIN(ThemeShapesTest)
#include "theme_shapes_test.moc"
