// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

/// What a pane or the log sender asks the service bridge to do. The kind says
/// which library call the packet becomes.
enum class RequestCode : int {
    ValidateUser = 0, ///< user, password
    AnswerCopy = 1,   ///< the library's own copy of an answer; no call
    GetQSLRoute = 2,  ///< call sign (the whole text)
    VerifyQSO = 3,    ///< call sign from, call sign to, date, band, mode
    SendCard = 4,     ///< user, password, call sign to, date, time on, band, mode, RST sent, comment, program id
    SendLogRow = 5,   ///< the same ten fields, from the log sender
};

/// The program identification the Send pane and the log sender pass last in
/// a SendCard or SendLogRow packet.
inline constexpr std::string_view ProgramId = "Tarvik v[1.1]";

/// A request handed to the main window: a kind and the fields joined by one
/// line feed (byte 10). Kinds outside RequestCode are ignored by the bridge.
struct RequestPacket {
    int kind = -1;
    std::string data;

    static RequestPacket make(RequestCode code, std::initializer_list<std::string_view> fields)
    {
        RequestPacket packet;
        packet.kind = static_cast<int>(code);
        bool first = true;
        for (std::string_view field : fields) {
            if (!first)
                packet.data.push_back('\n');
            packet.data.append(field);
            first = false;
        }
        return packet;
    }
};
