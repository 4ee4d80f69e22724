package com.tarnwick.velmortest;

import com.tarnwick.wizard.service.ServiceException;
import com.zyn.wizard.platform.os2.OS2FileServiceImpl;
import com.zyn.wizard.platform.os2.OS2PlatformPackServiceImpl;
import com.zyn.wizard.platform.os2.OS2RIPLClient;
import com.zyn.wizard.platform.os2.OS2RIPLService;

/**
 * A program of its own that loads the library by name and calls a few exports on the
 * simulated machine its environment describes. Prints one line per result: the value, or
 * "ServiceException CODE". Actions: "boot", "drives", "feature:ID:FOLDER" (an empty folder
 * passes null), "resolve:VARIABLE", "clients", "profile:TEXT" (writes TEXT into C:\\CHECK.INI,
 * "\\uXXXX" standing for a character, and reads it back: "same" or the escaped text read),
 * "locked:PATH" and "writable:PATH" (isFileLocked and isDirectoryWritable of PATH, escaped
 * the same way).
 */
public class VelmorCheck {
    public static void main(String[] args) {
        OS2PlatformPackServiceImpl pack = new OS2PlatformPackServiceImpl();
        OS2FileServiceImpl files = new OS2FileServiceImpl();
        OS2RIPLService ripl = new OS2RIPLService();
        for (String argument : args) {
            String[] parts = argument.split(":", -1);
            String action = parts[0];
            try {
                switch (action) {
                    case "feature":
                        System.out.println(pack.getFIFeature(parts[1],
                                parts[2].isEmpty() ? null : parts[2]));
                        break;
                    case "resolve":
                        System.out.println(pack.resolveFIVariables(7, parts[1], true));
                        break;
                    case "profile": {
                        String text = unescape(parts[1]);
                        int profile = pack.openPrf("C:\\CHECK.INI");
                        pack.writePrfString(profile, "Check", "Text", text);
                        String back = pack.queryPrfString(profile, "Check", "Text");
                        pack.closePrf(profile);
                        System.out.println(text.equals(back) ? "same" : escape(back));
                        break;
                    }
                    case "clients": {
                        OS2RIPLClient[] clients = ripl.findAllClients();
                        System.out.println(clients == null ? "null" : clients.length + " clients");
                        break;
                    }
                    case "locked":
                        System.out.println(files.isFileLocked(
                                unescape(argument.substring(argument.indexOf(':') + 1))));
                        break;
                    case "writable":
                        System.out.println(files.isDirectoryWritable(
                                unescape(argument.substring(argument.indexOf(':') + 1))));
                        break;
                    case "boot":
                        System.out.println(pack.getBootPartition());
                        break;
                    case "drives":
                        System.out.println(String.join(",", files.getPartitionNames()));
                        break;
                    default:
                        System.out.println("unknown action " + action);
                }
            } catch (Exception e) {
                if (e instanceof ServiceException) {
                    System.out.println("ServiceException " + ((ServiceException) e).getCode());
                } else {
                    System.out.println(e);
                }
            }
        }
    }

    private static String unescape(String text) {
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < text.length(); i++) {
            if (text.startsWith("\\u", i) && i + 6 <= text.length()) {
                out.append((char) Integer.parseInt(text.substring(i + 2, i + 6), 16));
                i += 5;
            } else {
                out.append(text.charAt(i));
            }
        }
        return out.toString();
    }

    private static String escape(String text) {
        if (text == null) {
            return "null";
        }
        StringBuilder out = new StringBuilder();
        for (char c : text.toCharArray()) {
            out.append(c < 0x80 ? String.valueOf(c) : String.format("\\u%04x", (int) c));
        }
        return out.toString();
    }
}
