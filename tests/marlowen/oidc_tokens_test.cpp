/*
 * Unit tests for the pieces under the OIDC service: reading token replies, random base64url text,
 * browser-style form encoding and decoding, and deriving a user from an ID token. Every slot but
 * the random-text one is data-driven, with each row giving an input and the exact value or error
 * expected. Expiry checks run on a virtual clock so the expected time can be computed exactly.
 */
#include "core/errors.h"
#include "core/json_read.h"
#include "core/virtual_scheduler.h"
#include "marlowen/services/id_token_claims.h"
#include "marlowen/services/oidc_form_encoding.h"
#include "marlowen/services/oidc_tokens.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace halcyra;


class OidcTokensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsTokenResponse_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("accessToken");
        QTest::addColumn<std::optional<QString>>("refreshToken");
        QTest::addColumn<std::optional<int>>("expiresInSeconds");
        using Text = std::optional<QString>;
        using Seconds = std::optional<int>;
        // A full reply. token_type and id_token do not affect the fields checked here.
        QTest::addRow("every field")
            << QByteArray(R"({"access_token":"at","refresh_token":"rt","id_token":"idt","expires_in":3600,"token_type":"Bearer"})")
            << "at" << Text(u"rt"_qs) << Seconds(3600);
        QTest::addRow("access token only: no refresh token, no expiry")
            << QByteArray(R"({"access_token":"at"})") << "at" << Text() << Seconds();
        // JSON null is read as an absent field, not as a type error.
        QTest::addRow("nulls read as absent")
            << QByteArray(R"({"access_token":"at","refresh_token":null,"id_token":null,"expires_in":null})")
            << "at" << Text() << Seconds();
        // A zero lifetime is kept as an expiry equal to the read time, not treated as absent.
        QTest::addRow("expires_in zero") << QByteArray(R"({"access_token":"at","expires_in":0})") << "at" << Text()
                                         << Seconds(0);
        // 60.0 is accepted because it is a whole number; compare the 1.5 row in
        // wrongShapeIsAFormatError.
        QTest::addRow("expires_in written as a whole real")
            << QByteArray(R"({"access_token":"at","expires_in":60.0})") << "at" << Text() << Seconds(60);
    }
    void readsTokenResponse()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, accessToken);
        QFETCH(std::optional<QString>, refreshToken);
        QFETCH(std::optional<int>, expiresInSeconds);
        ScopedVirtualTime time;
        time.scheduler.advance(42s); // the expiry counts from the reading, not from any fixed start
        const QDateTime readAt = time.scheduler.now();

        // fromJson reads the virtual clock at this point, so the expiry is readAt plus expires_in.
        const OidcTokens tokens = OidcTokens::fromJson(json::parseObject(body));

        QCOMPARE(tokens.accessToken, accessToken);
        QCOMPARE(tokens.refreshToken, refreshToken);
        QCOMPARE(tokens.expiresAt.has_value(), expiresInSeconds.has_value());
        if (expiresInSeconds)
            QCOMPARE(*tokens.expiresAt, readAt.addSecs(*expiresInSeconds));
    }

    // Every row must be rejected as a FormatError: a missing, null or non-text access token,
    // wrongly typed optional fields, and an expires_in that is text, fractional, negative, or
    // 1e300, too large for any lifetime.
    void wrongShapeIsAFormatError_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("no access token") << QByteArray(R"({"refresh_token":"rt"})");
        QTest::addRow("access token null") << QByteArray(R"({"access_token":null})");
        QTest::addRow("access token a number") << QByteArray(R"({"access_token":12})");
        QTest::addRow("refresh token a number") << QByteArray(R"({"access_token":"at","refresh_token":1})");
        QTest::addRow("id token an object") << QByteArray(R"({"access_token":"at","id_token":{}})");
        QTest::addRow("expires_in a text") << QByteArray(R"({"access_token":"at","expires_in":"3600"})");
        QTest::addRow("expires_in a fraction") << QByteArray(R"({"access_token":"at","expires_in":1.5})");
        QTest::addRow("expires_in negative") << QByteArray(R"({"access_token":"at","expires_in":-5})");
        QTest::addRow("expires_in beyond any lifetime") << QByteArray(R"({"access_token":"at","expires_in":1e300})");
    }
    void wrongShapeIsAFormatError()
    {
        QFETCH(QByteArray, body);
        QVERIFY_THROWS_EXCEPTION(FormatError, OidcTokens::fromJson(json::parseObject(body)));
    }

    void randomTextHasTheRequestedLength()
    {
        // Every count, including those that are not whole 32-bit words.
        for (int bytes = 0; bytes <= 33; ++bytes) {
            const QString text = randomBase64Url(bytes);
            // Decoding the text gives back exactly the requested number of bytes, including zero.
            QCOMPARE(QByteArray::fromBase64(text.toLatin1(), QByteArray::Base64UrlEncoding).size(), bytes);
        }
        // Two 32-byte draws must differ.
        QVERIFY(randomBase64Url(32) != randomBase64Url(32));
    }

    void formEncodesLikeABrowser_data()
    {
        QTest::addColumn<FormFields>("fields");
        QTest::addColumn<QByteArray>("encoded");
        // Letters, digits and - _ . * are left as they are.
        QTest::addRow("kept characters") << FormFields{{u"a-b_c.d*"_qs, u"AZaz09"_qs}} << QByteArray("a-b_c.d*=AZaz09");
        // Space becomes '+', while '+' itself becomes %2B and '~' is percent-encoded as %7E.
        QTest::addRow("space is plus, reserved are percent-encoded")
            << FormFields{{u"scope"_qs, u"openid profile"_qs}, {u"redirect_uri"_qs, u"http://localhost:5/?a=b&c+d~"_qs}}
            << QByteArray("scope=openid+profile&redirect_uri=http%3A%2F%2Flocalhost%3A5%2F%3Fa%3Db%26c%2Bd%7E");
        QTest::addRow("UTF-8 bytes") << FormFields{{u"n"_qs, u"é€"_qs}} << QByteArray("n=%C3%A9%E2%82%AC");
        // An empty value still writes the '='.
        QTest::addRow("empty value") << FormFields{{u"k"_qs, QString()}} << QByteArray("k=");
    }
    void formEncodesLikeABrowser()
    {
        QFETCH(FormFields, fields);
        QFETCH(QByteArray, encoded);
        QCOMPARE(formEncode(fields), encoded);
        // Decoding the encoded bytes must give back the same fields, so encoding and decoding are
        // inverses for these rows.
        QCOMPARE(formDecode(encoded), fields);
    }

    void formDecodesQueries_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("key");
        QTest::addColumn<std::optional<QString>>("value");
        using Text = std::optional<QString>;
        QTest::addRow("plus is a space") << QByteArray("error=access+denied") << "error" << Text(u"access denied"_qs);
        QTest::addRow("percent-encoded") << QByteArray("state=a%2Fb%3D") << "state" << Text(u"a/b="_qs);
        // A key without '=' is present with an empty value, unlike an absent key, which gives
        // nullopt.
        QTest::addRow("key without =") << QByteArray("code&state=s") << "code" << Text(QString());
        // With a repeated key, formValue returns the first value.
        QTest::addRow("first of two wins") << QByteArray("code=1&code=2") << "code" << Text(u"1"_qs);
        QTest::addRow("absent") << QByteArray("state=s") << "code" << Text();
        QTest::addRow("empty query") << QByteArray() << "code" << Text();
        // Empty pieces between ampersands are skipped.
        QTest::addRow("stray ampersands") << QByteArray("&&code=c&") << "code" << Text(u"c"_qs);
    }
    void formDecodesQueries()
    {
        QFETCH(QByteArray, query);
        QFETCH(QString, key);
        QFETCH(std::optional<QString>, value);
        QCOMPARE(formValue(formDecode(query), key), value);
    }

    void namesTheUserFromTheIdToken_data()
    {
        QTest::addColumn<QString>("idToken");
        QTest::addColumn<std::optional<IdTokenUser>>("user");
        using User = std::optional<IdTokenUser>;
        // Builds a three-part token with a fixed first and last part around the given payload,
        // encoded as base64url without padding. Only the middle part varies between rows.
        const auto token = [](const QByteArray &payload) -> QString {
            return u"eyJhbGciOiJSUzI1NiJ9."_qs
                   + QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
                   + u".c2ln"_qs;
        };
        QTest::addRow("preferred name") << token(R"({"sub":"s-1","preferred_username":"alice"})")
                                        << User({.subject = u"s-1"_qs, .name = u"alice"_qs});
        // The name falls back to the subject when preferred_username is missing, blank or not
        // text.
        QTest::addRow("only the subject") << token(R"({"sub":"s-1"})") << User({.subject = u"s-1"_qs, .name = u"s-1"_qs});
        QTest::addRow("blank preferred name") << token(R"({"sub":"s-1","preferred_username":"  "})")
                                              << User({.subject = u"s-1"_qs, .name = u"s-1"_qs});
        QTest::addRow("preferred name not a text") << token(R"({"sub":"s-1","preferred_username":7})")
                                                   << User({.subject = u"s-1"_qs, .name = u"s-1"_qs});
        // Without a sub claim there is no user, even if a name is present.
        QTest::addRow("no subject") << token(R"({"preferred_username":"alice"})") << User();
        QTest::addRow("empty claims") << token("{}") << User();
        QTest::addRow("payload not JSON") << token("alice") << User();
        QTest::addRow("payload an array") << token("[]") << User();
        // Anything that is not three parts of valid base64url carrying a JSON object yields
        // nullopt rather than an error.
        QTest::addRow("not base64url") << u"a.b*c.d"_qs << User();
        QTest::addRow("two parts") << u"a.b"_qs << User();
        QTest::addRow("opaque") << u"idt"_qs << User();
        // A 20000-character subject makes the token long enough to be refused outright.
        QTest::addRow("too long") << token("{\"sub\":\"" + QByteArray(20000, 'x') + "\"}") << User();
    }
    void namesTheUserFromTheIdToken()
    {
        QFETCH(QString, idToken);
        QFETCH(std::optional<IdTokenUser>, user);
        QCOMPARE(idTokenUser(idToken), user);
    }
};

QTEST_GUILESS_MAIN(OidcTokensTest)
#include "oidc_tokens_test.moc"
