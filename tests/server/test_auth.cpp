// Login password hashes, protected mailbox passwords, the server key file and session tokens.
#include "platform/error.h"
#include "server/auth/password_hash.h"
#include "server/auth/secret_box.h"
#include "server/auth/server_key.h"
#include "server/auth/session_token.h"
#include "support/testenv.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

using namespace veltra;
using namespace veltra::auth;

namespace {

// 32 bytes is the key length SecretBox takes; another fill gives a different key of the same valid
// length.
QByteArray testKey(char fill = 7) {
    return QByteArray(32, fill);
}

}  // namespace

// The password has an accent, capitals and a digit group so that each attempt can differ in one
// respect only. Nothing may be folded, trimmed or cut before hashing.
TEST(PasswordHash, VerifiesOnlyTheSamePassword) {
    const QString stored = PasswordHash::hash(QStringLiteral("Nómina-2024"));
    struct Case {
        const char* name;
        QString attempt;
        bool accepted;
    };
    const QList<Case> cases{
        {"same", QStringLiteral("Nómina-2024"), true},
        {"other letter case", QStringLiteral("nómina-2024"), false},
        {"without the accent", QStringLiteral("Nomina-2024"), false},
        {"trailing blank", QStringLiteral("Nómina-2024 "), false},
        {"prefix", QStringLiteral("Nómina-202"), false},
        {"empty", QString(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(PasswordHash::verify(c.attempt, stored), c.accepted) << c.name;
}

TEST(PasswordHash, StoredFormCarriesSchemeIterationsAndAFreshSalt) {
    const QString a = PasswordHash::hash(QStringLiteral("clave"));
    const QString b = PasswordHash::hash(QStringLiteral("clave"));
    // Four fields parted by "$": scheme, iterations, salt and hash. In base64 a salt of 16 bytes
    // takes 24 characters and a SHA-256 result of 32 bytes takes 44.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^pbkdf2-sha256\\$120000\\$[A-Za-z0-9+/=]{24}\\$[A-Za-z0-9+/=]{44}$"))
                    .match(a)
                    .hasMatch())
        << a.toStdString();
    EXPECT_NE(a, b);  // per-user salt
    // Two different texts stand for one password, so verify() has to take the salt from the stored
    // text; comparing two stored texts says nothing.
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("clave"), b));
    EXPECT_FALSE(PasswordHash::needsRehash(a));
    // 20000 iterations are still accepted for hashing, but fall short of the default 120000, so
    // such a hash is due for renewal.
    EXPECT_TRUE(PasswordHash::needsRehash(PasswordHash::hash(QStringLiteral("clave"), 20000)));
}

TEST(PasswordHash, RefusesMalformedStoredTexts) {
    // 20000 iterations make this hash quicker to compute than the default, and are still above the
    // floor.
    const QString good = PasswordHash::hash(QStringLiteral("x"), 20000);
    const QStringList parts = good.split('$');
    struct Case {
        const char* name;
        QString stored;
    };
    // Each text is tried with the right password, "x", so only its form can be the reason for the
    // refusal. The second case is the password itself: equality with the stored text must never
    // let anyone in.
    const QList<Case> cases{
        {"empty", QString()},
        {"plain password kept by mistake", QStringLiteral("x")},
        {"other scheme",
         QString(good).replace(QStringLiteral("pbkdf2-sha256"), QStringLiteral("pbkdf2-sha1"))},
        {"iterations below the floor", QStringList{parts[0], "1", parts[2], parts[3]}.join('$')},
        {"iterations not a number", QStringList{parts[0], "mil", parts[2], parts[3]}.join('$')},
        {"hash cut short", QStringList{parts[0], parts[1], parts[2], parts[3].left(20)}.join('$')},
        {"salt not base64", QStringList{parts[0], parts[1], "***", parts[3]}.join('$')},
        {"extra field", good + QStringLiteral("$x")},
    };
    // A malformed text gives false and no exception, so a login over a damaged record ends like a
    // wrong password.
    for (const Case& c : cases) EXPECT_FALSE(PasswordHash::verify(QStringLiteral("x"), c.stored)) << c.name;
    // When hashing, on the other hand, too few iterations are an error of the caller and throw.
    EXPECT_THROW(PasswordHash::hash(QStringLiteral("x"), 5), Error);
}

TEST(SecretBox, RoundTripsTextsOfAnyLength) {
    const SecretBox box(testKey());
    for (const QByteArray& plain :
         {QByteArray(), QByteArray("a"), QByteArray("Contraseña del buzón ñÑ €"), QByteArray(5000, 'z')}) {
        const QByteArray sealed = box.seal(plain, "ctx");
        // One version byte, a nonce of 12, the cipher text as long as the plain text, and a tag of
        // 16. An empty text therefore seals to 29 bytes.
        EXPECT_EQ(sealed.size(), 1 + 12 + plain.size() + 16);
        const auto opened = box.open(sealed, "ctx");
        // open() tells failure by an empty optional, which keeps it apart from a text that is
        // itself empty, the first case of the loop.
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(*opened, plain);
    }
    EXPECT_NE(box.seal("igual"), box.seal("igual"));  // fresh nonce each time
}

TEST(SecretBox, RefusesAnyTamperingWrongKeyOrWrongContext) {
    const SecretBox box(testKey());
    const QByteArray sealed = box.seal("clave-smtp", "ctx");
    struct Case {
        const char* name;
        int byte;
    };
    // The offsets follow the sealed layout: byte 0 is the version, 1 to 12 the nonce, and the
    // cipher text starts at 13. The ten letters of the plain text end at byte 22, and the tag
    // fills the last 16 of the 39 bytes.
    const QList<Case> flips{
        {"version", 0}, {"nonce", 5}, {"cipher text", 14}, {"tag", int(sealed.size()) - 1}};
    for (const Case& c : flips) {
        QByteArray bad = sealed;
        // A single flipped bit is enough: the box must refuse the whole text, not return one with
        // a wrong letter.
        bad[c.byte] = char(bad[c.byte] ^ 0x01);
        EXPECT_FALSE(box.open(bad, "ctx").has_value()) << c.name;
    }
    EXPECT_FALSE(box.open(sealed.left(sealed.size() - 1), "ctx").has_value()) << "cut";
    // Ten bytes do not even hold the nonce, so the length has to be checked before the parts are
    // taken out.
    EXPECT_FALSE(box.open(sealed.left(10), "ctx").has_value()) << "too short";
    // The context is not stored in the sealed bytes but must be given again on opening, and
    // leaving it out is as wrong as giving another.
    EXPECT_FALSE(box.open(sealed, "otro").has_value()) << "context";
    EXPECT_FALSE(box.open(sealed).has_value()) << "no context";
    EXPECT_FALSE(SecretBox(testKey(8)).open(sealed, "ctx").has_value()) << "key";
    EXPECT_THROW(SecretBox(QByteArray(16, 'k')), Error);
}

// The marker, a grave accent (0x60), is what tells a sealed password from a plain one in the same
// column; base64 of the sealed bytes follows it.
TEST(SecretBox, MailPasswordsCarryTheGraveAccentMarker) {
    const SecretBox box(testKey());
    const QString stored = box.protectMailPassword(QStringLiteral("buzón-123"));
    EXPECT_TRUE(stored.startsWith(QChar(0x60)));
    EXPECT_FALSE(stored.contains(QStringLiteral("buzón")));
    EXPECT_TRUE(SecretBox::isProtected(stored));
    // The fallback text differs from the password, so a failed opening shows up as a mismatch.
    EXPECT_EQ(box.unprotectMailPassword(stored).value_or(QStringLiteral("<nada>")),
              QStringLiteral("buzón-123"));
    // a password stored without the marker is used as it stands
    EXPECT_EQ(box.unprotectMailPassword(QStringLiteral("plana")).value_or(QString()),
              QStringLiteral("plana"));
    // Once the marker is there, a text that cannot be opened is a failure; it must not fall back
    // to being used as a plain password.
    EXPECT_FALSE(box.unprotectMailPassword(QStringLiteral("`no-es-base64***")).has_value());
    EXPECT_FALSE(SecretBox(testKey(9)).unprotectMailPassword(stored).has_value());
    // sealed for another purpose, it does not open as a mail password
    const QString other = QChar(0x60) + QString::fromLatin1(box.seal("buzón", "otro uso").toBase64());
    EXPECT_FALSE(box.unprotectMailPassword(other).has_value());
}

TEST(ServerKey, CreatedOnceWithOwnerOnlyRightsAndReloaded) {
    // The test does not make the "server" folder itself, so loadOrCreate() has to create the path
    // as well as the file.
    const QString path = QDir(test::tempDir("key")).filePath(QStringLiteral("server/server.key"));
    bool created = false;
    const QByteArray key = ServerKey::loadOrCreate(path, &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(key.size(), 32);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask leaves out the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // `created` is still true from the first call, so the second one must write false to it, not
    // just leave it alone.
    EXPECT_EQ(ServerKey::loadOrCreate(path, &created), key);
    EXPECT_FALSE(created);
    EXPECT_EQ(ServerKey::load(path), key);
}

TEST(ServerKey, RefusesMissingOpenOrMalformedFiles) {
    const QDir dir(test::tempDir("badkeys"));
    EXPECT_THROW(ServerKey::load(dir.filePath("missing.key")), Error);

    const QString open = dir.filePath("open.key");
    // A good key is made first and its rights are loosened afterwards, so the rights are the only
    // reason to refuse it.
    ServerKey::loadOrCreate(open);
    ::chmod(QFile::encodeName(open).constData(), 0644);
    // The message must name the mode 0600, so that whoever runs the server knows how to put the
    // file right.
    try {
        ServerKey::load(open);
        ADD_FAILURE() << "a key readable by others was accepted";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("0600"))) << e.what();
    }

    const QString garbage = dir.filePath("garbage.key");
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no es una clave\n");
    // Closed before loading, so that the bytes have left the buffer. The rights are then set to
    // 0600, which leaves the content as the only thing to refuse.
    f.close();
    ::chmod(QFile::encodeName(garbage).constData(), 0600);
    EXPECT_THROW(ServerKey::load(garbage), Error);
}

TEST(SessionToken, Has256RandomBitsAndIsStoredOnlyAsItsDigest) {
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString t = newSessionToken();
        // 256 bits at 6 bits a character make 43 characters of base64 without padding. The
        // alphabet checked below is the one for URLs, with "-" and "_".
        EXPECT_EQ(t.size(), 43);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]+$")).match(t).hasMatch());
        seen.insert(t);
    }
    // A set drops duplicates, so 200 entries mean that no token came twice.
    EXPECT_EQ(seen.size(), 200);
    const QString t = newSessionToken();
    EXPECT_EQ(sessionTokenDigest(t), sessionTokenDigest(t));
    // 64 hexadecimal digits for the 32 bytes of the digest. It has no salt and must be the same
    // each time, so that a token can be looked up by its digest.
    EXPECT_EQ(sessionTokenDigest(t).size(), 64);
    EXPECT_NE(sessionTokenDigest(t), sessionTokenDigest(newSessionToken()));
    // the digest is SHA-256 of the token text
    EXPECT_EQ(sessionTokenDigest(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}
