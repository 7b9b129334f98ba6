/*
 * Builds one QSignalSpy for each signal the object's class declares beyond QObject's own, stored
 * under the signal's name, then answers tests by looking the spies up by name. Every lookup goes
 * through find, which warns and yields null for an unknown name; count then reports -1,
 * rawArguments an empty list and wait false. format turns arguments into text: a fixed form for
 * common types, then QDebug streaming, then QVariant::toString.
 */
#include "tests/support/signalrecorder.h"

#include <QDate>
#include <QDebug>
#include <QMetaMethod>
#include <QStringList>

SignalRecorder::SignalRecorder(QObject *object)
{
    const QMetaObject *meta = object->metaObject();
    // Starting at QObject's method count skips QObject's own signals such as destroyed. Signals of
    // base classes between QObject and the object's class are still spied.
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal)
            spies.push_back({method.name(), std::make_unique<QSignalSpy>(object, method)});
    }
}

SignalRecorder::~SignalRecorder() = default;

QSignalSpy *SignalRecorder::find(const QByteArray &signal) const
{
    // Overloaded signals share one name, so the spy registered first under that name is the one
    // returned.
    for (const Spied &spied : spies)
        if (spied.name == signal)
            return spied.spy.get();
    qWarning() << "SignalRecorder: no signal" << signal;
    return nullptr;
}

int SignalRecorder::total(const QByteArray &except) const
{
    int sum = 0;
    for (const Spied &spied : spies)
        if (spied.name != except)
            sum += int(spied.spy->count());
    return sum;
}

int SignalRecorder::count(const QByteArray &signal) const
{
    const QSignalSpy *spy = find(signal);
    return spy ? int(spy->count()) : -1;
}

QList<QVariant> SignalRecorder::rawArguments(const QByteArray &signal, int index) const
{
    const QSignalSpy *spy = find(signal);
    if (!spy || spy->isEmpty())
        return {};
    // Any negative index means the last emission: with 3 emissions, -1 gives at = 2. An index at
    // or beyond the count gives an empty list.
    const int at = index < 0 ? int(spy->count()) - 1 : index;
    return at < spy->count() ? spy->at(at) : QList<QVariant>();
}

QString SignalRecorder::arguments(const QByteArray &signal, int index) const
{
    QStringList parts;
    for (const QVariant &value : rawArguments(signal, index))
        parts.append(format(value));
    return parts.join(' ');
}

bool SignalRecorder::wait(const QByteArray &signal, int timeoutMs)
{
    QSignalSpy *spy = find(signal);
    // Waits for an emission after this call; earlier recorded emissions do not count, and a
    // timeout gives false.
    return spy && spy->wait(timeoutMs);
}

void SignalRecorder::clear()
{
    for (Spied &spied : spies)
        spied.spy->clear();
}

QString SignalRecorder::summary() const
{
    QStringList parts;
    for (const Spied &spied : spies)
        if (!spied.spy->isEmpty())
            parts.append(QString("%1 x%2").arg(QString::fromLatin1(spied.name)).arg(spied.spy->count()));
    return parts.isEmpty() ? QString("nothing") : parts.join(", ");
}

QString SignalRecorder::format(const QVariant &value)
{
    QMetaType type = value.metaType();
    switch (type.id()) {
    case QMetaType::Bool:
        return value.toBool() ? "true" : "false";
    case QMetaType::Float:
        // Seven significant digits print 2.3f as "2.3" instead of the widened double's
        // 2.2999999523.
        return QString::number(double(value.toFloat()), 'g', 7);
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QString::number(value.toULongLong());
    case QMetaType::QDate:
        return value.toDate().isValid() ? value.toDate().toString("dd.MM.yyyy") : "invalid";
    case QMetaType::QByteArray:
        // Bytes appear as space-separated hex pairs, e.g. "ab 01".
        return QString::fromLatin1(value.toByteArray().toHex(' '));
    default:
        break;
    }
    // Enumerations known to the meta type system print as their integer value, not their name.
    if (type.flags() & QMetaType::IsEnumeration)
        return QString::number(value.toLongLong());
    QString text;
    bool streamed = false;
    {
        // QDebug writes into the string when it goes out of scope.
        QDebug debug(&text);
        debug.nospace();
        // debugStream returns false when the type has no QDebug stream operator, which selects the
        // toString fallback below.
        streamed = type.debugStream(debug, value.constData());
    }
    return streamed ? text : value.toString();
}
