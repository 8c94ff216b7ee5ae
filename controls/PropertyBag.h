// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QList>
#include <QPixmap>
#include <QString>
#include <QVariant>
#include <cstdint>

#include "controls/OleColor.h"

// The saved properties of one control in a window layout: an ordered list of
// named values. Names are kept in lower case and matched without regard to case.
//
// Value types as written by the controls:
//   whole numbers  std::int32_t
//   Booleans       std::int16_t, -1 for true and 0 for false
//   colours        std::uint32_t (&H00BBGGRR)
//   pixel widths   float
//   pictures       QPixmap
// Readers are lenient: any number or "true"/"false" for a Boolean, and for a picture
// a QPixmap, a QImage, the encoded file bytes (QByteArray) or a file or resource
// path (QString). A value that is missing or cannot be read gives the default.
class PropertyBag {
public:
    struct Entry {
        QString name;
        QVariant value;
        bool operator==(const Entry& other) const = default;
    };

    bool contains(const QString& name) const;
    QVariant value(const QString& name, const QVariant& defaultValue = {}) const;
    // Stores or replaces a value, whatever it is.
    void set(const QString& name, const QVariant& value);
    void remove(const QString& name);
    const QList<Entry>& entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }

    std::int32_t readInt(const QString& name, std::int32_t defaultValue) const;
    bool readBool(const QString& name, bool defaultValue) const;
    float readFloat(const QString& name, float defaultValue) const;
    OleColor readColor(const QString& name, OleColor defaultValue) const;
    // An empty picture when missing or unreadable.
    QPixmap readPicture(const QString& name) const;

    // A value equal to its default is not written (and an older one is dropped).
    void writeInt(const QString& name, std::int32_t value, std::int32_t defaultValue);
    void writeBool(const QString& name, bool value, bool defaultValue);
    void writeFloat(const QString& name, float value, float defaultValue);
    void writeColor(const QString& name, OleColor value, OleColor defaultValue);
    // An empty picture is not written.
    void writePicture(const QString& name, const QPixmap& picture);

private:
    qsizetype indexOf(const QString& name) const;

    QList<Entry> m_entries;
};
