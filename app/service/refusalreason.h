// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

/**
 * Why the library refuses a request's arguments, as far as the program can
 * tell by the library's own rules (the field sizes, call signs of at least 3
 * characters, an 8-digit date, a band and a mode of the service's lists, a
 * report of 2 characters...): "the call sign \"K1\" has fewer than 3
 * characters". `kind` is a RequestCode, `fields` the packet's fields in order.
 * Empty when no rule the program knows is broken.
 */
std::string refusalReason(int kind, const std::vector<std::string> &fields);
