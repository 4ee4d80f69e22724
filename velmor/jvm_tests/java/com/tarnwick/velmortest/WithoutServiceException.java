package com.tarnwick.velmortest;

import com.zyn.wizard.platform.os2.OS2FileServiceImpl;

/**
 * Run on a class path that lacks ServiceException: an export that fails can raise nothing
 * of its own. Prints, per call, the result or the class of what the call threw.
 */
public class WithoutServiceException {
    public static void main(String[] args) {
        OS2FileServiceImpl files = new OS2FileServiceImpl();
        try {
            System.out.println(files.unsetFileReadOnly(""));
        } catch (Throwable thrown) {
            System.out.println(thrown.getClass().getName());
        }
        try {
            System.out.println(files.verifyPartition("C:"));
        } catch (Throwable thrown) {
            System.out.println(thrown.getClass().getName());
        }
    }
}
