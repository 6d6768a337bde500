package com.norvo.builder.tool;

import java.nio.charset.Charset;
import java.nio.charset.CharsetEncoder;
import java.util.Locale;
import java.util.Set;
import java.util.regex.Pattern;

/**
 * Which names a Windows file system and the package accept. A folder on Linux may hold names
 * that cannot exist on the target machine; they are refused up front, naming the file, instead
 * of failing inside the installation.
 */
final class WindowsNames {
    /** The code page of the template package: text outside it cannot be stored. */
    static final Charset PACKAGE_CHARSET = Charset.forName("windows-1252");

    /** Characters allowed in a short name besides letters and digits. */
    private static final String SHORT_NAME_PUNCTUATION = "!#$%&'()-@^_`{}~";
    private static final Pattern SHORT_NAME = Pattern.compile(
            "[A-Za-z0-9" + Pattern.quote(SHORT_NAME_PUNCTUATION) + "]{1,8}"
                    + "(\\.[A-Za-z0-9" + Pattern.quote(SHORT_NAME_PUNCTUATION) + "]{1,3})?");
    private static final Set<String> DEVICE_NAMES = Set.of("CON", "PRN", "AUX", "NUL",
            "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
            "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9");
    /** The FileName and DefaultDir columns hold at most 255 characters, short name included. */
    static final int MAX_LONG_NAME = 255 - 13;

    private WindowsNames() {
    }

    /** Whether the name may stand alone in a FileName or DefaultDir column. */
    static boolean isShortName(String name) {
        return SHORT_NAME.matcher(name).matches();
    }

    /** Why the name cannot be a file or folder name on Windows or in the package; null when it can. */
    static String problem(String name) {
        if (name.isEmpty()) {
            return "the name is empty";
        }
        if (name.length() > MAX_LONG_NAME) {
            return "the name is longer than " + MAX_LONG_NAME + " characters";
        }
        for (int i = 0; i < name.length(); i++) {
            char c = name.charAt(i);
            if (c < 0x20 || "\\/:*?\"<>|".indexOf(c) >= 0) {
                return String.format("Windows does not allow the character %s in names",
                        c < 0x20 ? String.format("U+%04X", (int) c) : "'" + c + "'");
            }
        }
        if (name.endsWith(".") || name.endsWith(" ")) {
            return "Windows drops a trailing dot or blank, so the name would change";
        }
        int dot = name.indexOf('.');
        String stem = (dot < 0 ? name : name.substring(0, dot)).trim().toUpperCase(Locale.ROOT);
        if (DEVICE_NAMES.contains(stem)) {
            return "Windows reserves the name " + stem + " for a device";
        }
        CharsetEncoder encoder = PACKAGE_CHARSET.newEncoder();
        if (!encoder.canEncode(name)) {
            return "the package's code page (Windows-1252) cannot hold every character of the name";
        }
        return null;
    }

    /**
     * Windows compares names without regard to case, one UTF-16 unit at a time through its
     * upper-case table: "ß" stays "ß" (it is not "SS"), so "ß.txt" and "SS.txt" are two files.
     * Character.toUpperCase on a char is the same simple, one-to-one mapping.
     */
    static String folded(String name) {
        char[] units = name.toCharArray();
        for (int i = 0; i < units.length; i++) {
            units[i] = Character.toUpperCase(units[i]);
        }
        return new String(units);
    }
}
