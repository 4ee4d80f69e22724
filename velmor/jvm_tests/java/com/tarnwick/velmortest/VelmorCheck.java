package com.tarnwick.velmortest;

import com.tarnwick.wizard.service.ServiceException;
import com.zyn.wizard.platform.os2.OS2FileServiceImpl;
import com.zyn.wizard.platform.os2.OS2PlatformPackServiceImpl;

/**
 * A program of its own that loads the library by name and calls a few exports on the
 * simulated machine its environment describes. Prints one line per result: the value, or
 * "ServiceException CODE".
 */
public class VelmorCheck {
    public static void main(String[] args) {
        OS2PlatformPackServiceImpl pack = new OS2PlatformPackServiceImpl();
        OS2FileServiceImpl files = new OS2FileServiceImpl();
        for (String action : args) {
            try {
                switch (action) {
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
}
