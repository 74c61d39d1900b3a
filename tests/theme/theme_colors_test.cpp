/*
 * Checks the colour sets of the light and dark looks, three fixed colours, and a linear blend
 * between looks whose parameter is clamped to the range 0 to 1. A Theme built on a Registry
 * animates from the colours currently on screen to the target look over 200 ms of virtual
 * scheduler time whenever the theme mode changes, reporting isDark at once while colours move
 * gradually. A mode change made midway starts the new blend from the colours shown at that moment.
 * The theme follows the mode entry even after the account store rebuilds it, and at rest it leaves
 * no timers pending.
 */
#include "core/registry.h"
#include "core/virtual_scheduler.h"
#include "theme/neu_colors.h"
#include "theme/theme.h"
#include "marlowen/providers/providers.h"
#include "theme/theme_mode.h"

#include "fake_platform.h"

#include <QSignalSpy>
#include <QTest>

using namespace halcyra;

Q_DECLARE_METATYPE(halcyra::NeuColors)
using namespace std::chrono_literals;

// The two looks' colours, their blend, and the theme's 200 ms change on the scheduler.
class ThemeColorsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One row per look with its ink, surface and muted colours.
    void lookColours_data()
    {
        QTest::addColumn<NeuColors>("colors");
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<QColor>("surface");
        QTest::addColumn<QColor>("muted");
        QTest::addRow("light") << NeuColors::light() << QColor::fromRgb(0x000000) << QColor::fromRgb(0xFFFDF5) << QColor::fromRgb(0xEAE8E0);
        QTest::addRow("dark") << NeuColors::dark() << QColor::fromRgb(0xF4F0E6) << QColor::fromRgb(0x1B1B1F) << QColor::fromRgb(0x383840);
    }
    void lookColours()
    {
        QFETCH(NeuColors, colors);
        QFETCH(QColor, ink);
        QFETCH(QColor, surface);
        QFETCH(QColor, muted);
        QCOMPARE(colors.ink, ink);
        QCOMPARE(colors.surface, surface);
        QCOMPARE(colors.muted, muted);
    }

    // These three colours are the same in both looks.
    void fixedColours()
    {
        QCOMPARE(neu::accent(), QColor::fromRgb(0xFFD54F));
        QCOMPARE(neu::error(), QColor::fromRgb(0xEF5350));
        QCOMPARE(neu::positive(), QColor::fromRgb(0xA5D6A7));
    }

    // Rows include values of t outside 0 to 1 to check clamping.
    void blend_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<QColor>("surface");
        QTest::addRow("start") << 0.0 << QColor::fromRgb(0xFFFDF5);
        // Every channel is the midpoint of the two surfaces: (0xFF+0x1B)/2 = 0x8D, (0xFD+0x1B)/2 =
        // 0x8C, (0xF5+0x1F)/2 = 0x8A.
        QTest::addRow("half way: every channel half way") << 0.5 << QColor(0x8D, 0x8C, 0x8A);
        QTest::addRow("end") << 1.0 << QColor::fromRgb(0x1B1B1F);
        QTest::addRow("before the start is the start") << -0.5 << QColor::fromRgb(0xFFFDF5);
        QTest::addRow("past the end is the end") << 1.5 << QColor::fromRgb(0x1B1B1F);
    }
    void blend()
    {
        QFETCH(double, t);
        QFETCH(QColor, surface);
        // The whole set is blended; ink and muted are checked against lerpColor with the same t,
        // so clamping holds for every colour.
        const NeuColors mixed = NeuColors::lerp(NeuColors::light(), NeuColors::dark(), t);
        QCOMPARE(mixed.surface, surface);
        // All three move together.
        QCOMPARE(mixed.ink, lerpColor(QColor::fromRgb(0x000000), QColor::fromRgb(0xF4F0E6), t));
        QCOMPARE(mixed.muted, lerpColor(QColor::fromRgb(0xEAE8E0), QColor::fromRgb(0x383840), t));
    }

    void changeBlendsOver200msThenStops()
    {
        ScopedVirtualTime time;
        test::FakePlatform fake;
        // The stored preference makes the theme start at rest on the light look.
        fake.preferences->values.insert(QStringLiteral("themeMode"), QStringLiteral("light"));
        Registry registry(fake.platform);
        Theme theme(registry);
        QCOMPARE(theme.colors(), NeuColors::light());
        QVERIFY(!theme.isAnimating());

        QSignalSpy dark(&theme, &Theme::darkChanged);
        // darkChanged fires and isDark turns true at once, while the colours stay where they were.
        registry.read(themeModeProvider)->setMode(ThemeMode::Dark);
        QCOMPARE(dark.count(), 1);
        QVERIFY(theme.isDark());
        // The colours have not jumped: the change is seen on screen as it runs.
        QCOMPARE(theme.colors(), NeuColors::light());

        time.scheduler.advance(96ms);
        // Progress is elapsed over duration: 96 ms of 200 gives t = 0.48.
        const double t = 96.0 / 200.0;
        QCOMPARE(theme.colors(), NeuColors::lerp(NeuColors::light(), NeuColors::dark(), t));
        QVERIFY(theme.isAnimating());

        // 96 + 112 = 208 ms, past the 200 ms end, so the colours have reached dark and the
        // animation has stopped.
        time.scheduler.advance(112ms);
        QCOMPARE(theme.colors(), NeuColors::dark());
        QVERIFY(!theme.isAnimating());
        // At rest nothing ticks.
        QCOMPARE(time.scheduler.pendingTimers(), 0);
    }

    void changeDuringChangeStartsFromTheColoursOnScreen()
    {
        ScopedVirtualTime time;
        test::FakePlatform fake;
        fake.preferences->values.insert(QStringLiteral("themeMode"), QStringLiteral("light"));
        Registry registry(fake.platform);
        Theme theme(registry);
        registry.read(themeModeProvider)->setMode(ThemeMode::Dark);
        time.scheduler.advance(96ms);
        // The colours on screen 96 ms into the change to dark.
        const NeuColors between = theme.colors();
        registry.read(themeModeProvider)->setMode(ThemeMode::Light);
        time.scheduler.advance(96ms);
        // The blend restarts from those colours, not from dark, with its clock restarted at the
        // reversal: 96 ms later t is again 0.48.
        QCOMPARE(theme.colors(), NeuColors::lerp(between, NeuColors::light(), 96.0 / 200.0));
        // 96 + 200 = 296 ms into the second change, past its end.
        time.scheduler.advance(200ms);
        QCOMPARE(theme.colors(), NeuColors::light());
    }

    void followsARebuiltModeEntry()
    {
        ScopedVirtualTime time;
        test::FakePlatform fake;
        fake.preferences->values.insert(QStringLiteral("themeMode"), QStringLiteral("light"));
        Registry registry(fake.platform);
        Theme theme(registry);
        const auto before = registry.read(themeModeProvider);

        // The account's settings now say dark, and the entry is rebuilt from them.
        registry.read(storeProvider)->setThemeMode(ThemeMode::Dark);
        QVERIFY(theme.isDark());
        time.scheduler.advance(208ms);
        QCOMPARE(theme.colors(), NeuColors::dark());

        // The new instance is the one it listens to; changes still go through the account.
        const auto after = registry.read(themeModeProvider);
        // A different instance than before, already in dark mode.
        QVERIFY(after != before);
        QCOMPARE(after->state().mode, ThemeMode::Dark);
        // Setting the mode on the new instance updates the theme and is written back into the
        // account's settings.
        after->setMode(ThemeMode::Light);
        QVERIFY(!theme.isDark());
        QCOMPARE(registry.read(storeProvider)->state().settings.themeMode, ThemeMode::Light);
    }

    void overlaysFollowTheLook()
    {
        ScopedVirtualTime time;
        test::FakePlatform fake;
        Registry registry(fake.platform);
        Theme theme(registry);
        // No preference is stored here, so light is set explicitly and the blend waited out.
        registry.read(themeModeProvider)->setMode(ThemeMode::Light);
        time.scheduler.advance(208ms);
        // The overlay alphas are checked per look and differ between light and dark.
        QCOMPARE(theme.hoverOverlay().alpha(), 22);
        QCOMPARE(theme.pressOverlay().alpha(), 52);
        registry.read(themeModeProvider)->setMode(ThemeMode::Dark);
        time.scheduler.advance(208ms);
        QCOMPARE(theme.hoverOverlay().alpha(), 38);
        // In the dark look the hover overlay has the dark ink's colour.
        QCOMPARE(theme.hoverOverlay().rgb(), QColor::fromRgb(0xF4F0E6).rgb());
    }
};

QTEST_MAIN(ThemeColorsTest)
#include "theme_colors_test.moc"
