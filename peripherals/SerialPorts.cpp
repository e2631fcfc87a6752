/*
 * Turns port names and stored numbers into QSerialPort settings and keeps those settings in an INI
 * file. A COMn name is resolved against a device list built afresh from the glob patterns at each
 * call, so the same number can name another device once ports come or go. The name tables serve
 * both the writing and the reading of the INI file, and two of them also translate the station's
 * enumerations by position. No port is opened here; the functions only read or set properties of
 * the one they are given.
 */
#include "peripherals/SerialPorts.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSettings>

#include <algorithm>
#include <array>
#include <utility>

namespace orvex {

namespace {

const char* const defaultSerialPatterns = "/dev/ttyS* /dev/ttyUSB* /dev/ttyACM*";

// Natural order: runs of digits compare by their value ("ttyS2" before "ttyS10").
bool naturalLess(const QString& a, const QString& b) {
    // Cuts each name into alternating runs of digits and other characters; the first pair of runs
    // that differs decides the order.
    static const QRegularExpression pieces(QStringLiteral("\\d+|\\D+"));
    auto i = pieces.globalMatch(a), j = pieces.globalMatch(b);
    while (i.hasNext() && j.hasNext()) {
        const QString x = i.next().captured(), y = j.next().captured();
        if (x == y) continue;
        const bool numbers = x[0].isDigit() && y[0].isDigit();
        // Digit runs with the same value but another spelling, such as "01" and "1", go on to the
        // text comparison, so that different names do not compare as equal.
        if (numbers && x.toULongLong() != y.toULongLong()) return x.toULongLong() < y.toULongLong();
        return x < y;
    }
    // All shared runs were equal: a name that ends first sorts first ("ttyS" before "ttyS1"), and
    // equal names give false, as std::sort requires.
    return j.hasNext();
}

QStringList matchingFiles(const QString& pattern) {
    const QFileInfo info(pattern);
    // The folder part is taken literally; wildcards work only in the last component of the
    // pattern.
    QDir dir(info.path());
    // QDir::System is what lets device nodes into the list, since they are not regular files.
    QStringList names =
        dir.entryList({info.fileName()}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(), naturalLess);
    for (QString& name : names) name = dir.filePath(name);
    return names;
}

// Setting names of the INI file, in the order of each enumeration.
constexpr std::array<std::pair<QSerialPort::Parity, const char*>, 5> parityNames{{
    {QSerialPort::NoParity, "None"},
    {QSerialPort::EvenParity, "Even"},
    {QSerialPort::OddParity, "Odd"},
    {QSerialPort::MarkParity, "Mark"},
    {QSerialPort::SpaceParity, "Space"},
}};
constexpr std::array<std::pair<QSerialPort::FlowControl, const char*>, 3> flowNames{{
    {QSerialPort::NoFlowControl, "None"},
    {QSerialPort::HardwareControl, "Hardware"},
    {QSerialPort::SoftwareControl, "Software"},
}};
constexpr std::array<std::pair<QSerialPort::StopBits, const char*>, 3> stopBitNames{{
    {QSerialPort::OneStop, "1"},
    {QSerialPort::OneAndHalfStop, "1.5"},
    {QSerialPort::TwoStop, "2"},
}};

// A value without a row gives an empty text, which applyNamed later matches to nothing when the
// file is read back.
template <typename Enum, std::size_t N>
QString nameOf(const std::array<std::pair<Enum, const char*>, N>& names, Enum value) {
    for (const auto& [v, name] : names)
        if (v == value) return QString::fromLatin1(name);
    return {};
}

template <typename Enum, std::size_t N, typename Apply>
void applyNamed(const std::array<std::pair<Enum, const char*>, N>& names, const QString& text,
                Apply apply) {
    for (const auto& [v, name] : names)
        if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) apply(v);
}

// The accepted rates depend on the device kind: 115200 passes for a scale but not for a reader.
bool acceptedRate(SerialDevice device, int rate) {
    static constexpr std::array scaleRates{110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                           19200, 38400, 56000, 57600, 115200, 128000, 256000};
    static constexpr std::array readerRates{2400, 4800, 9600, 14400, 19200, 38400};
    if (device == SerialDevice::Scale)
        return std::find(scaleRates.begin(), scaleRates.end(), rate) != scaleRates.end();
    return std::find(readerRates.begin(), readerRates.end(), rate) != readerRates.end();
}

QSerialPort::StopBits stopBitsOf(double stopBits) {
    // Exact comparison works because 1.0 and 1.5 have exact binary forms; any other number, 0
    // included, ends as two stop bits.
    if (stopBits == 1.0) return QSerialPort::OneStop;
    if (stopBits == 1.5) return QSerialPort::OneAndHalfStop;
    return QSerialPort::TwoStop;
}

QSerialPort::Parity parityOf(TParidadePeriferico parity) {
    // The value is the row index, so the rows must keep the order of TParidadePeriferico and the
    // value must be 0 to 4.
    return parityNames[static_cast<std::size_t>(parity)].first;
}

QSerialPort::FlowControl flowOf(TControleFluxo flow) {
    return flowNames[static_cast<std::size_t>(flow)].first;
}

}  // namespace

QStringList serialDeviceList() {
    // A variable that is set but empty still replaces the defaults and gives an empty list.
    const QString patterns = qEnvironmentVariableIsSet("ORVEX_SERIAL_PORTS")
                                 ? qEnvironmentVariable("ORVEX_SERIAL_PORTS")
                                 : QString::fromLatin1(defaultSerialPatterns);
    QStringList devices;
    static const QRegularExpression separators(QStringLiteral("[\\s:]+"));
    for (const QString& pattern : patterns.split(separators, Qt::SkipEmptyParts))
        devices += matchingFiles(pattern);
    return devices;
}

QString serialDevicePath(const QString& portName) {
    // Numbers start at 1 without leading zeros, so "COM0" and "COM01" do not match and are treated
    // as device names under /dev.
    static const QRegularExpression comName(QStringLiteral("^COM([1-9][0-9]*)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = comName.match(portName);
    if (m.hasMatch()) {
        const QStringList devices = serialDeviceList();
        const qsizetype n = m.captured(1).toLongLong();
        if (n <= devices.size()) return devices[n - 1];
        return portName;  // no such device: opening it fails
    }
    // An empty name stays empty instead of turning into the folder "/dev/".
    if (!portName.isEmpty() && !portName.startsWith(u'/'))
        return QStringLiteral("/dev/") + portName;
    return portName;
}

void applySerialSettings(QSerialPort& port, SerialDevice device, int baudRate, int dataBits,
                         double stopBits, TParidadePeriferico parity, TControleFluxo flow) {
    if (acceptedRate(device, baudRate)) port.setBaudRate(baudRate);
    // The DataBits enumerators equal their bit counts, so a checked count can be cast directly.
    if (dataBits >= 5 && dataBits <= 8)
        port.setDataBits(static_cast<QSerialPort::DataBits>(dataBits));
    port.setStopBits(stopBitsOf(stopBits));
    port.setParity(parityOf(parity));
    port.setFlowControl(flowOf(flow));
}

bool storePortSettings(const QSerialPort& port, const QString& fileName) {
    QSettings ini(fileName, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("ComPort"));
    ini.setValue(QStringLiteral("Port"), port.portName());
    ini.setValue(QStringLiteral("BaudRate"), port.baudRate());
    ini.setValue(QStringLiteral("DataBits"), static_cast<int>(port.dataBits()));
    ini.setValue(QStringLiteral("StopBits"), nameOf(stopBitNames, port.stopBits()));
    ini.setValue(QStringLiteral("Parity"), nameOf(parityNames, port.parity()));
    ini.setValue(QStringLiteral("FlowControl"), nameOf(flowNames, port.flowControl()));
    ini.endGroup();
    // Writes the values out now, so that the status below also covers a failed write.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

void loadPortSettings(QSerialPort& port, const QString& fileName) {
    if (!QFileInfo::exists(fileName)) return;
    QSettings ini(fileName, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("ComPort"));
    const QString name = ini.value(QStringLiteral("Port")).toString();
    if (!name.isEmpty()) port.setPortName(name);
    bool ok = false;
    const int rate = ini.value(QStringLiteral("BaudRate")).toInt(&ok);
    // Any positive rate is taken here; the lists of acceptedRate apply only to
    // applySerialSettings.
    if (ok && rate > 0) port.setBaudRate(rate);
    const int bits = ini.value(QStringLiteral("DataBits")).toInt(&ok);
    if (ok && bits >= 5 && bits <= 8) port.setDataBits(static_cast<QSerialPort::DataBits>(bits));
    const auto text = [&](const char* key) { return ini.value(QLatin1String(key)).toString(); };
    applyNamed(stopBitNames, text("StopBits"), [&](auto v) { port.setStopBits(v); });
    applyNamed(parityNames, text("Parity"), [&](auto v) { port.setParity(v); });
    applyNamed(flowNames, text("FlowControl"), [&](auto v) { port.setFlowControl(v); });
}

}  // namespace orvex
