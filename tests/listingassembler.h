#ifndef LISTINGASSEMBLER_H
#define LISTINGASSEMBLER_H

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// Assembles the listing's assembler dialect into an Atari DOS load file. It
// is written from the listing's line forms and the 6502 opcodes they stand
// for and shares nothing with the engine, so an executable can be checked
// against the listing it must be the assembled form of. The first pass finds
// every label's address, the second lays down the bytes.
class ListingAssembler
{
public:
    QByteArray assemble(const QString &listing);
    QStringList errors() const { return problems; }

private:
    struct Segment
    {
        int start;
        QByteArray data;
    };

    // Reads one expression: sums of products of numbers, symbols, the
    // repetition counter # and macro arguments :n, each optionally taking
    // its low (<) or high (>) byte.
    struct ExpressionReader
    {
        const QString &text;
        int position;
    };

    void collectMacros(const QStringList &lines);
    void runPass(const QStringList &lines);
    void assembleLine(const QString &line);
    void assembleColumnOneLine(const QString &code);
    void assembleStatement(const QString &statement);
    void repeatStatement(const QString &statement);
    void expandDefine(const QString &statement, int openingParenthesis);
    void expandMacro(const QStringList &body, const QStringList &arguments);
    void assembleData(const QString &items);
    void assembleInstruction(const QString &mnemonic, const QString &operand);
    void defineLabel(const QString &name);

    int evaluate(const QString &expression);
    int valueOf(const QString &expression);
    int sumOf(ExpressionReader &reader);
    int productOf(ExpressionReader &reader);
    int primaryOf(ExpressionReader &reader);
    int symbolValue(const QString &name);
    int macroArgument(int number);

    void putByte(int byte);
    void putWord(int word);
    void fail(const QString &message);
    QByteArray loadFile() const;

    QHash<QString, int> symbols;
    QHash<QString, QString> defines;
    QHash<QString, QStringList> macros;
    QVector<QStringList> macroArguments;
    QVector<Segment> segments;
    bool segmentOpen = false;
    bool finalPass = false;
    bool insideMacroDefinition = false;
    bool valueUnknown = false;
    int location = 0;
    int repetition = 0;
    int lineNumber = 0;
    QStringList problems;
};

#endif
